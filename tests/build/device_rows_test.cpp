// The devices above the machine reach the bus and the clock through the rows they register
// in the device table; their ports (device_ports.h) keep only what a row cannot hold. A
// port that is a row's column again (a register read or write, an advance, an event count,
// a lag or repeat answer) would be a second way to the same device, one the table's
// decode, service order and doubles do not see.

// GCC 12 reports std::regex's automaton (the std::function in each of its states) as maybe
// used uninitialized where the sanitizer build instruments it: a false positive inside the
// standard library's headers, turned off for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string text_of(const std::string& relative)
{
    std::ifstream in(std::string(DZ_SOURCE_DIR) + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ports of a PsxDevicePorts text that a device's row holds.
std::vector<std::string> ports_a_row_holds(const std::string& header)
{
    static const std::regex port(R"(\(\*((sio|cdrom|gpu|mdec|spu)_\w+)\)\()");
    static const std::regex row_column(R"((sio|cdrom|mdec|spu)_(read|write|advance|cycles_to_irq|idle|read_repeats|)"
                                       R"(write_repeats)|gpu_(read_gpustat|write_gp1|read_repeats|reads_repeated))");
    std::vector<std::string> found;
    for (std::sregex_iterator it(header.begin(), header.end(), port), end; it != end; ++it)
        if (std::regex_match((*it)[1].str(), row_column))
            found.push_back((*it)[1].str());
    return found;
}

TEST(DeviceRows, ThePortsHoldNothingADevicesRowHolds)
{
    const std::string header = text_of("runtime/machine/device_ports.h");
    ASSERT_NE(header.find("struct PsxDevicePorts"), std::string::npos);
    EXPECT_EQ(ports_a_row_holds(header), std::vector<std::string>{});
    // The scan reads real declarations: the ports that stay are found, and a row's column
    // written back as a port would be.
    EXPECT_NE(header.find("(*cdrom_dma_read)("), std::string::npos);
    EXPECT_EQ(ports_a_row_holds("    u32 (*sio_read)(u32 address);\n    u32 (*cdrom_dma_read)();\n"
                                "    void (*gpu_write_gp1)(u32 word);\n    u32 (*gpu_read_gpuread)();\n"),
              (std::vector<std::string>{"sio_read", "gpu_write_gp1"}));
}

struct DeviceSource {
    const char* source;
    const char* row;  // the row template its registration names
};

TEST(DeviceRows, EachDeviceLibraryRegistersItsOwnRow)
{
    const DeviceSource devices[] = {
        {"runtime/sio/sio.cpp", "sio_device_row<"},       {"runtime/cdrom/cdrom.cpp", "cdrom_device_row<"},
        {"runtime/gpu/gpu.cpp", "gpu_device_row<"},       {"runtime/gpu/mdec.cpp", "mdec_device_row<"},
        {"runtime/sound/spu.cpp", "spu_device_row<"},
    };
    for (const DeviceSource& d : devices) {
        const std::string text = text_of(d.source);
        ASSERT_FALSE(text.empty()) << d.source;
        EXPECT_NE(text.find(std::string("psx_device_register(") + d.row), std::string::npos)
            << d.source << " registers no " << d.row << "...> row";
    }
}

} // namespace
