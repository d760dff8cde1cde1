// The DualShock pad model and its reply machine.
//
// A transaction is the address byte 0x01, a command byte, then parameter bytes; the pad
// answers each byte with the next byte of a reply built when the command arrives, and
// acknowledges every byte except the last. Mode changes the host asks for wait until a
// transaction starts while the guest has neither the pad in configuration mode nor its
// mode locked, so a game never sees the pad change under it.
#include "runtime/sio/pad.h"

#include <cstring>
#include <initializer_list>

#include "runtime/sio/sio.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/platform/psx_types.h"

using namespace sio_detail;

namespace {

constexpr u8 PAD_ADDRESS = 0x01;
constexpr u8 CMD_POLL = 0x42;
constexpr u8 CMD_CONFIG_MODE = 0x43;
constexpr u8 CMD_SET_MODE = 0x44;
constexpr u8 CMD_PAD_INFO = 0x45;
constexpr u8 CMD_INFO_46 = 0x46;
constexpr u8 CMD_INFO_47 = 0x47;
constexpr u8 CMD_INFO_4C = 0x4C;
constexpr u8 CMD_MOTOR_MAP = 0x4D;
constexpr u8 CMD_4F = 0x4F;
// A map entry of 0 or 1 routes a poll parameter to that motor; entries with other values, such as
// the power-on 0xFF, drive neither.
constexpr u8 MOTOR_SMALL = 0x00;
constexpr u8 MOTOR_LARGE = 0x01;

// Idle waits for the address byte, addressed waits for the command, and streaming sends the rest
// of the reply from index 1 on.
enum : int { PAD_IDLE = 0, PAD_ADDRESSED = 1, PAD_STREAMING = 2 };

// Start-up, pad_power_on and sio_canonicalize_pads share this state, so a port begins alike in all
// three: digital, unlocked, outside configuration mode and with no request waiting.
constexpr PadPort pad_port_power_on()
{
    PadPort p{};
    p.pad_buttons = PAD_BUTTONS_RELEASED;
    for (u8& s : p.pad_stick)
        s = PAD_STICK_CENTRE;
    p.pad_analog = 0;
    // -1 means no request; 0 or 1 is the mode waiting to be applied.
    p.pad_type_req = -1;
    p.pad_supports_config = 1;
    p.pad_in_config = 0;
    p.analog_mode_locked = 0;
    // Until the guest writes a map with command 0x4D, the motor bytes of a poll have no effect.
    for (u8& m : p.pad_rumble_map)
        m = 0xFF;
    p.pad_rumble_small = 0;
    p.pad_rumble_large = 0;
    return p;
}

bool valid_port(int port)
{
    return port == 0 || port == 1;
}

bool port_connected(int port)
{
    // The range test has to come first, because shifting by a negative or too large port number is
    // undefined.
    return valid_port(port) && (g_pad.pad_connected & (1u << port));
}

// Fills pad_response for `cmd`; returns its length, 0 when the pad does not answer it.
int build_reply(const PadPort& pp, u8 cmd, bool legacy)
{
    u8* r = g_pad.pad_response;
    // Without this, bytes of an earlier eight-byte reply would stay behind a four-byte digital
    // one.
    std::memset(r, 0, PAD_RESPONSE_USED);
    // Configuration mode outranks the analog flag, so a pad in it answers 0xF3 whatever its mode.
    u8 id = pp.pad_in_config ? PAD_ID_CONFIG : pp.pad_analog ? PAD_ID_ANALOG : PAD_ID_DIGITAL;

    auto poll_reply = [&]() {
        r[0] = id;
        r[1] = 0x5A;
        // Low byte first: with only cross held the word is 0xBFFF, sent as 0xFF and then 0xBF.
        r[2] = u8(pp.pad_buttons & 0xFF);
        r[3] = u8(pp.pad_buttons >> 8);
        // A digital reply ends after the buttons, but in configuration mode even a digital pad
        // sends the sticks and all eight bytes.
        if (!pp.pad_analog && !pp.pad_in_config)
            return 4;
        // The right stick goes out before the left, while pad_stick holds the left one first.
        r[4] = pp.pad_stick[2];
        r[5] = pp.pad_stick[3];
        r[6] = pp.pad_stick[0];
        r[7] = pp.pad_stick[1];
        return 8;
    };
    // The tail must hold exactly six values: with the two header bytes they make the fixed length
    // of 8 returned here, which does not follow the tail's size.
    auto config_reply = [&](std::initializer_list<u8> tail) {
        r[0] = PAD_ID_CONFIG;
        r[1] = 0x5A;
        int i = 2;
        for (u8 v : tail)
            r[i++] = v;
        return 8;
    };
    auto pad_info = [&]() { return config_reply({0x03, u8(pp.pad_analog ? 0x01 : 0x00), 0x01, 0x02, 0x01, 0x00}); };

    if (cmd == CMD_POLL)
        return poll_reply();
    if (!pp.pad_supports_config)
        return 0;

    // Here the pad answers these commands without having entered configuration mode. 0x44 and 0x4F
    // get no reply, so the guest can neither set nor lock the mode through them.
    if (legacy) {
        switch (cmd) {
        case CMD_CONFIG_MODE:
        case CMD_MOTOR_MAP:
            return config_reply({0, 0, 0, 0, 0, 0});
        case CMD_PAD_INFO:
            return pad_info();
        case CMD_INFO_46:
            return config_reply({0x00, 0x00, 0x01, 0x02, 0x00, 0x0A});
        case CMD_INFO_47:
            return config_reply({0x00, 0x00, 0x02, 0x00, 0x01, 0x00});
        case CMD_INFO_4C:
            return config_reply({0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
        default:
            return 0;
        }
    }

    // Outside configuration mode 0x43 is answered like a poll, with the current ID and a length of
    // 4 or 8. The parameter that enters the mode comes later, in apply_parameter.
    if (!pp.pad_in_config)
        return cmd == CMD_CONFIG_MODE ? poll_reply() : 0;

    switch (cmd) {
    case CMD_CONFIG_MODE:
    case CMD_SET_MODE:
    case CMD_4F:
        return config_reply({0, 0, 0, 0, 0, 0});
    case CMD_PAD_INFO:
        return pad_info();
    case CMD_INFO_46:
        return config_reply({0x00, 0x00, 0x01, 0x02, 0x00, 0x0A});
    case CMD_INFO_47:
        return config_reply({0x00, 0x00, 0x02, 0x00, 0x01, 0x00});
    case CMD_INFO_4C:
        return config_reply({0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
    // The reply is filled before the parameters arrive, so the guest reads back the old map while
    // its new values replace it.
    case CMD_MOTOR_MAP: {
        const u8* m = pp.pad_rumble_map;
        return config_reply({m[0], m[1], m[2], m[3], m[4], m[5]});
    }
    default:
        return 0;
    }
}

// Both ports are handled, whichever one the guest addresses. A request that is still blocked stays
// stored and is tried again at a later idle byte.
void apply_pending_mode_requests()
{
    for (PadPort& pp : g_pad.port) {
        if (pp.pad_type_req >= 0 && !pp.pad_in_config && !pp.analog_mode_locked) {
            pp.pad_analog = u8(pp.pad_type_req);
            pp.pad_type_req = -1;
        }
    }
}

// A parameter byte's side effects: motor values, the motor map, configuration mode and
// the mode lock.
void apply_parameter(PadPort& pp, int k, u8 b)
{
    u8 cmd = g_pad.pad_current_cmd;
    // Index 1 goes with the 0x5A header byte and carries no parameter. The range 2 to 7 maps onto
    // the six map entries, 0 to 5.
    if (k >= 2 && k <= 7) {
        if (cmd == CMD_POLL) {
            // With a map starting 0x00, 0x01, byte 2 sets the small motor and byte 3 the large
            // one. A digital reply outside configuration mode ends at index 3, so later entries
            // are not reached there.
            u8 motor = pp.pad_rumble_map[k - 2];
            if (motor == MOTOR_SMALL)
                pp.pad_rumble_small = b;
            else if (motor == MOTOR_LARGE)
                pp.pad_rumble_large = b;
        } else if (cmd == CMD_MOTOR_MAP) {
            pp.pad_rumble_map[k - 2] = b;
        }
    }
    // Legacy behaviour keeps the motor values and the map handled above, but ignores the
    // parameters that would change configuration mode, pad mode or lock.
    if (g_pad.pad_legacy_cfg)
        return;
    if (cmd == CMD_CONFIG_MODE && k == 2) {
        // The reply in progress keeps its ID and length; the change shows from the next command
        // on. A value other than 1 leaves the mode.
        pp.pad_in_config = b == 0x01 ? 1 : 0;
    } else if (cmd == CMD_SET_MODE) {
        if (k == 2) {
            pp.pad_analog = b == 0x01 ? 1 : 0;
            // The guest's own choice replaces a host request that was waiting, which would
            // otherwise undo it after configuration mode ends.
            pp.pad_type_req = -1;
        } else if (k == 3) {
            // Other values leave the lock as it was.
            if (b == 0x03)
                pp.analog_mode_locked = 1;
            else if (b == 0x02)
                pp.analog_mode_locked = 0;
        }
    }
}

} // namespace

namespace sio_detail {

PadModel g_pad = [] {
    PadModel m{};
    m.port[0] = pad_port_power_on();
    m.port[1] = pad_port_power_on();
    return m;
}();

// Abandons the transaction so that the next byte is taken as an address. Port reset and deselect
// rely on it; modes, motor map and motor values survive.
void pad_transaction_reset()
{
    g_pad.pad_state = PAD_IDLE;
    g_pad.pad_response_idx = 0;
    g_pad.pad_response_len = 0;
    g_pad.pad_current_cmd = 0;
}

// Both ports end up disconnected, so the host has to connect its pads again afterwards. The legacy
// setting is kept.
void pad_power_on()
{
    g_pad.port[0] = pad_port_power_on();
    g_pad.port[1] = pad_port_power_on();
    g_pad.pad_connected = 0;
    g_pad.pad_active_logical = 0;
    std::memset(g_pad.pad_response, 0, sizeof(g_pad.pad_response));
    pad_transaction_reset();
}

// A digital poll takes five bytes: 0x01 reads 0xFF, 0x42 reads 0x41, and the next three read 0x5A
// and the two button bytes. The first four are acknowledged; the fifth is not and returns the
// machine to idle.
void pad_process_byte(u8 b)
{
    PadModel& m = g_pad;
    u8 reply = 0xFF;
    bool ack = false;
    switch (m.pad_state) {
    case PAD_IDLE:
        // No reply is under way here, so a mode change cannot alter the ID or length halfway
        // through one. This runs even when the byte is not the pad's address.
        apply_pending_mode_requests();
        if (b == PAD_ADDRESS && port_connected(g_port.selected_slot)) {
            // The port is remembered, so the rest of the transaction stays with it even if the
            // selected slot changes.
            m.pad_active_logical = g_port.selected_slot;
            m.pad_state = PAD_ADDRESSED;
            ack = true;
        }
        break;
    case PAD_ADDRESSED: {
        m.pad_current_cmd = b;
        // Reply byte 0 goes out in this same exchange, so streaming resumes at 1.
        m.pad_response_idx = 1;
        int port = valid_port(m.pad_active_logical) ? m.pad_active_logical : g_port.selected_slot;
        // The pad may have been disconnected since its address byte; the transaction then ends
        // without an acknowledge.
        if (!port_connected(port)) {
            m.pad_state = PAD_IDLE;
            break;
        }
        int len = build_reply(m.port[port], b, m.pad_legacy_cfg != 0);
        if (len == 0) {
            m.pad_state = PAD_IDLE;
            break;
        }
        m.pad_state = PAD_STREAMING;
        m.pad_response_len = u8(len);
        reply = m.pad_response[0];
        ack = true;
        break;
    }
    case PAD_STREAMING: {
        int k = m.pad_response_idx;
        int port = valid_port(m.pad_active_logical) ? m.pad_active_logical : g_port.selected_slot;
        apply_parameter(m.port[port], k, b);
        if (k < m.pad_response_len && k < PAD_RESPONSE_CAP) {
            reply = m.pad_response[k];
            ++m.pad_response_idx;
            // The missing acknowledge on the last byte tells the guest that the reply is over.
            if (k == m.pad_response_len - 1)
                m.pad_state = PAD_IDLE;
            else
                ack = true;
        } else {
            m.pad_state = PAD_IDLE;
        }
        break;
    }
    default:
        m.pad_state = PAD_IDLE;
        break;
    }
    // An unread byte is overwritten. The ACK bit set below is a signal to the caller:
    // shift_complete clears it again and schedules the delayed ACK event instead.
    g_port.sio_rx_data = reply;
    g_port.sio_stat |= SIO_STAT_TX_READY | SIO_STAT_RX_READY | SIO_STAT_TX_DONE;
    if (ack)
        g_port.sio_stat |= SIO_STAT_ACK;
}

} // namespace sio_detail

// A reply already being sent keeps the old buttons, since build_reply copied them when the command
// came.
void sio_set_pad_state_slot(int port, u16 buttons)
{
    if (valid_port(port))
        g_pad.port[port].pad_buttons = buttons;
}

void sio_set_pad_state(u16 buttons)
{
    sio_set_pad_state_slot(0, buttons);
}

void sio_set_pad_sticks(int port, u8 lx, u8 ly, u8 rx, u8 ry)
{
    if (!valid_port(port))
        return;
    u8* s = g_pad.port[port].pad_stick;
    s[0] = lx;
    s[1] = ly;
    s[2] = rx;
    s[3] = ry;
}

// Unlike sio_request_pad_type, this takes effect even in configuration mode or with the mode
// locked.
void sio_set_pad_analog(int port, int analog, u8 lx, u8 ly, u8 rx, u8 ry)
{
    if (!valid_port(port))
        return;
    g_pad.port[port].pad_analog = analog ? 1 : 0;
    g_pad.port[port].pad_type_req = -1;
    sio_set_pad_sticks(port, lx, ly, rx, ry);
}

void sio_request_pad_type(int port, int analog)
{
    if (!valid_port(port))
        return;
    PadPort& pp = g_pad.port[port];
    u8 wanted = analog ? 1 : 0;
    // Asking for the mode the pad is already in drops an earlier request. On a digital pad, analog
    // followed by digital leaves nothing pending.
    pp.pad_type_req = pp.pad_analog == wanted ? i8(-1) : i8(wanted);
}

void sio_set_pad_connected(int port, int connected)
{
    if (!valid_port(port))
        return;
    if (connected) {
        g_pad.pad_connected |= u8(1u << port);
    } else {
        g_pad.pad_connected &= u8(~(1u << port));
        // Cleared so that a pad connected again does not resume its old rumble.
        g_pad.port[port].pad_rumble_small = 0;
        g_pad.port[port].pad_rumble_large = 0;
    }
}

void sio_connect_pad(int port)
{
    if (valid_port(port))
        g_pad.pad_connected |= u8(1u << port);
}

void sio_set_pad_config_capable(int port, int capable)
{
    if (!valid_port(port))
        return;
    PadPort& pp = g_pad.port[port];
    pp.pad_supports_config = capable ? 1 : 0;
    if (!capable) {
        // Such a pad no longer answers 0x43, so if it stayed in configuration mode the guest could
        // not get it out and polls would keep the 0xF3 ID.
        pp.pad_in_config = 0;
        pp.pad_rumble_small = 0;
        pp.pad_rumble_large = 0;
    }
}

int sio_get_pad_rumble(int port, u8* out_small, u8* out_large)
{
    u8 small = 0, large = 0;
    if (port_connected(port)) {
        small = g_pad.port[port].pad_rumble_small;
        large = g_pad.port[port].pad_rumble_large;
    }
    if (out_small)
        *out_small = small;
    if (out_large)
        *out_large = large;
    return large;
}

u16 sio_get_pad_buttons()
{
    return g_pad.port[0].pad_buttons;
}

int sio_get_pad_buttons_slot(int port)
{
    // -1 lies outside the 16-bit button range, so it cannot be mistaken for a button word.
    return valid_port(port) ? g_pad.port[port].pad_buttons : -1;
}

int sio_get_pad_connected(int port)
{
    return port_connected(port) ? 1 : 0;
}

int sio_get_pad_analog(int port)
{
    return valid_port(port) && g_pad.port[port].pad_analog ? 1 : 0;
}

void sio_get_pad_sticks(int port, u8 out_sticks[4])
{
    if (!out_sticks)
        return;
    for (int i = 0; i < 4; ++i)
        out_sticks[i] = valid_port(port) ? g_pad.port[port].pad_stick[i] : PAD_STICK_CENTRE;
}

void sio_set_legacy_cfg(int legacy)
{
    g_pad.pad_legacy_cfg = legacy ? 1 : 0;
    // Under legacy behaviour apply_parameter ignores the byte that would leave configuration mode,
    // so a pad must not be caught inside it.
    g_pad.port[0].pad_in_config = 0;
    g_pad.port[1].pad_in_config = 0;
}

int sio_get_legacy_cfg()
{
    return g_pad.pad_legacy_cfg;
}

// In contrast to pad_power_on, this leaves both pads connected and also selects slot 0. The legacy
// setting is not touched, so machines that must match have to agree on it separately.
void sio_canonicalize_pads()
{
    PadModel& m = g_pad;
    m.pad_state = PAD_IDLE;
    g_port.selected_slot = 0;
    m.pad_active_logical = 0;
    m.pad_current_cmd = 0;
    m.pad_response_idx = 0;
    m.pad_response_len = 0;
    std::memset(m.pad_response, 0, sizeof(m.pad_response));
    // A card that is the active device keeps its place.
    if (g_port.active_device == DEVICE_PAD)
        g_port.active_device = DEVICE_NONE;
    for (PadPort& pp : m.port)
        pp = pad_port_power_on();
    m.pad_connected = 0x03;
}

// Multitap adapters are not modelled.
void sio_set_multitap(int) {}
void sio_set_multitap_port(int) {}
int sio_get_multitap()
{
    return 0;
}
int sio_get_multitap_port()
{
    return 0;
}
int sio_pad_on_multitap(int)
{
    return 0;
}

void sio_set_multitap_analog(int enabled)
{
    g_pad.sio_multitap_analog_hack = enabled ? 1 : 0;
}

int sio_get_multitap_analog()
{
    return g_pad.sio_multitap_analog_hack;
}
