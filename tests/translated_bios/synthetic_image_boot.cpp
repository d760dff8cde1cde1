// The ROM data of the boot sequence, the boot configuration file and the executable
// loader: the default configuration record, the configuration keys, the banner text and
// the messages the boot prints. The texts are this image's own; the keys are the names the
// configuration file format uses.
#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/boot_loader_addresses.h"

namespace biostest {

void add_boot_data(SyntheticImage& image)
{
    using namespace virezazi;
    // The defaults when there is no configuration file: 4 threads, 16 events, the stack
    // top 0x801FFF00.
    image.words(kDefaultConfig, {kDefaultThreadsValue, kDefaultEventsValue, kDefaultStackValue});
    // The keys: thread count, event count, stack top, the boot line.
    image.text(kThreadsKey, "TCB");
    image.text(kEventsKey, "EVENT");
    image.text(kStackKey, "STACK");
    image.text(kBootKey, "BOOT");
    // Eight bytes for the banner buffer.
    image.bytes(kBannerText, "dzboot\n\0");
    // The boot's messages, each within the room up to the next address the boot names.
    image.text(kKeyValueFormat, "%s\t%x\n");
    image.text(kBannerFormat, "%s");
    image.text(kConfigFormat, "config\n");
    image.text(kPostBootFormat, "post-boot\n");
    image.text(kConfigOpenedFormat, "open %s\n");
    image.text(kBootLineFormat, "BOOT %s\n");
    image.text(kArgumentFormat, "argv %s\n");
    image.text(kBootPathFormat, "boot %s\n");
    image.text(kExeInfoFormat, "exe %08x %08x %x\n");
    image.text(kExeStackFormat, "pc %08x sp %08x\n");
    image.text(kExeStackSetFormat, "stack %08x %x\n");
    image.text(kExeReturnedFormat, "returned\n");
    image.text(kLoadFailedMessage, "load failed\n");
    image.text(kFallbackMessage, "fallback %x\n");
    image.text(kGiveUpMessage, "halted\n");
}

} // namespace biostest
