/*
 * Attaches a virtual joystick to SDL and drives it as a game controller. The setters write raw
 * state through the open joystick handle, then sync() makes SDL take it in and empties the event
 * queue, so tests see the result by polling. Device indexes shift as devices come and go, so the
 * pad keeps its instance id and looks the index up when needed.
 */
#include "tests/support/virtual_pad.h"

#include <gtest/gtest.h>

namespace test_sdl {

VirtualPad::VirtualPad(const char* name, uint16_t vendor, uint16_t product)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    // SDL hands this pointer back to rumble(), so the object has to stay at this address while the
    // device is attached.
    desc.userdata = this;
    desc.Rumble = &VirtualPad::rumble;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    instance_ = SDL_JoystickGetDeviceInstanceID(index);
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    release_all();
}

VirtualPad::~VirtualPad()
{
    detach();
}

// Handles are closed before the device goes. The pointers are nulled and a removed device's index
// is -1, so the destructor can call this again after a test did.
void VirtualPad::detach()
{
    if (controller_)
        SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    if (joystick_)
        SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    int index = device_index();
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    sync();
}

int VirtualPad::device_index() const
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_)
            return i;
    return -1;
}

void VirtualPad::button(SDL_GameControllerButton button, bool down)
{
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    sync();
}

void VirtualPad::axis(SDL_GameControllerAxis axis, int16_t value)
{
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    sync();
}

void VirtualPad::release_all()
{
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
    // This puts the triggers at 0 too, which is half pulled on an axis from -32768 to 32767. The
    // two writes below correct that before sync().
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        SDL_JoystickSetVirtualAxis(joystick_, a, 0);
    // A trigger at rest is the axis at its low end.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    sync();
}

void VirtualPad::sync()
{
    SDL_JoystickUpdate();
    // Drops the whole queue, including events that have nothing to do with this pad.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::string VirtualPad::guid() const
{
    char text[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device_index()), text, sizeof(text));
    return text;
}

SDL_GameController* VirtualPad::controller()
{
    if (!controller_)
        controller_ = SDL_GameControllerOpen(device_index());
    return controller_;
}

int VirtualPad::rumble(void* userdata, Uint16 low, Uint16 high)
{
    auto* pad = static_cast<VirtualPad*>(userdata);
    pad->rumbles.emplace_back(low, high);
    // SDL_SetError returns -1, which SDL takes as a failed rumble.
    return pad->refuse_rumble ? SDL_SetError("the test pad refuses rumble") : 0;
}

} // namespace test_sdl
