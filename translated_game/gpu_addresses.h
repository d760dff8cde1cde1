// Guest addresses of the game's GPU library: its routines (packets and ordering tables, the
// texture-page, CLUT and draw-mode words, the command queue engine, the driver operations,
// the front routines, the drawing and display environments, the debug font with its text
// streams and formatted print, the dumps), the data of the game image they read (the driver
// table, the state block, the register address words, the VRAM limit tables, the end packet
// of every ordering table, the messages), the work areas they keep, and the layouts of their
// records (`gpu_packet`, `vram_rect`, `gpu_request`, `draw_env`, `disp_env`, `text_stream`).
// Shared by the routines, their rows and their tests.
#pragma once

#include "runtime/core/psx_types.h"

namespace game {

// ---- Packets and ordering tables ----
inline constexpr u32 kGpuNextPacket = 0x800D3104;     // a0 packet; v0 the next one's address
inline constexpr u32 kGpuIsEndPacket = 0x800D3120;    // a0 packet; v0 1 at the end marker
inline constexpr u32 kGpuLinkPacket = 0x800D313C;     // a0 entry or packet, a1 packet
inline constexpr u32 kGpuLinkChain = 0x800D3178;      // a0 entry, a1 first, a2 last packet
inline constexpr u32 kGpuSetLink = 0x800D31B4;        // a0 packet, a1 address
inline constexpr u32 kGpuEndPacket = 0x800D31D8;      // a0 packet
inline constexpr u32 kGpuSetSemiTransparent = 0x800D31F0;  // a0 packet, a1 flag
inline constexpr u32 kGpuSetRawTexture = 0x800D3218;       // a0 packet, a1 flag
inline constexpr u32 kGpuSetMovePacket = 0x800D3428;  // a0 packet: length 5, 0x01, 0x80000000
inline constexpr u32 kGpuClearTable = 0x800D4010;     // a0 table, a1 entries: forward
inline constexpr u32 kGpuClearTableReverse = 0x800D40C8;

// The header setters: the length byte, then the command code (and a polyline's terminator).
struct GpuHeaderSetter {
    u32 entry;
    u32 length;
    u32 code;
    bool polyline;
};
inline constexpr GpuHeaderSetter kGpuHeaderSetters[] = {
    {0x800D3240, 4, 0x20, false},  // flat triangle
    {0x800D3254, 7, 0x24, false},  // flat textured triangle
    {0x800D3268, 6, 0x30, false},  // shaded triangle
    {0x800D327C, 9, 0x34, false},  // shaded textured triangle
    {0x800D3290, 5, 0x28, false},  // flat quadrilateral
    {0x800D32A4, 9, 0x2C, false},  // flat textured quadrilateral
    {0x800D32B8, 8, 0x38, false},  // shaded quadrilateral
    {0x800D32CC, 12, 0x3C, false}, // shaded textured quadrilateral
    {0x800D32E0, 3, 0x74, false},  // 8x8 textured rectangle
    {0x800D32F4, 3, 0x7C, false},  // 16x16 textured rectangle
    {0x800D3308, 4, 0x64, false},  // textured rectangle of any size
    {0x800D331C, 2, 0x68, false},  // dot
    {0x800D3330, 2, 0x70, false},  // 8x8 rectangle
    {0x800D3344, 2, 0x78, false},  // 16x16 rectangle
    {0x800D3358, 3, 0x60, false},  // rectangle of any size
    {0x800D336C, 3, 0x40, false},  // flat line
    {0x800D3380, 4, 0x50, false},  // shaded line
    {0x800D3394, 5, 0x48, true},   // flat polyline of 3 points
    {0x800D33B4, 7, 0x58, true},   // shaded polyline of 3 points
    {0x800D33D4, 6, 0x4C, true},   // flat polyline of 4 points
    {0x800D33F4, 9, 0x5C, true},   // shaded polyline of 4 points
    {0x800D3414, 3, 0x02, false},  // rectangle fill in VRAM
};
inline constexpr u32 kGpuSetTexturedSprite8 = 0x800D32E0;
inline constexpr u32 kGpuSetRectangle = 0x800D3358;

// `gpu_packet`: the tag (next address in bits 0-23, length in 24-31), then the command words.
inline constexpr u32 kPacketLength = 3;   // byte
inline constexpr u32 kPacketCode = 7;     // byte: the first command word's bits 24-31
inline constexpr u32 kPacketWords = 4;    // the first command word
inline constexpr u32 kPacketEndMarker = 0x00FFFFFF;
inline constexpr u32 kPacketLinkMask = 0x00FFFFFF;
inline constexpr u32 kPacketLengthMask = 0xFF000000;
inline constexpr u32 kPolylineTerminator = 0x55555555;
inline constexpr u32 kCodeSemiTransparent = 0x02;
inline constexpr u32 kCodeRawTexture = 0x01;

// `ot_terminator`: length 4, the end marker, four zero words (game image data).
inline constexpr u32 kOtTerminator = 0x800DB100;
inline constexpr u32 kOtTerminatorTag = 0x04FFFFFF;

// ---- Texture-page, CLUT and draw-mode words ----
inline constexpr u32 kGpuGetType = 0x800D3B44;
inline constexpr u32 kGpuGetDebugLevel = 0x800D3B54;
inline constexpr u32 kGpuTexturePage = 0x800D2F14;    // a0 colour mode, a1 blending, a2 x, a3 y
inline constexpr u32 kGpuClut = 0x800D2FDC;           // a0 x, a1 y
inline constexpr u32 kGpuDrawModePacket = 0x800D3444; // a0 packet, a1 displayed area, a2 dither, a3 page

// ---- The command queue engine ----
inline constexpr u32 kGpuStatusRead = 0x800D50CC;
inline constexpr u32 kGpuOtClearDma = 0x800D50E4;     // a0 table, a1 entries
inline constexpr u32 kGpuEnqueue = 0x800D5A00;        // a0 operation, a1 block, a2 size, a3 parameter
inline constexpr u32 kGpuQueueAdvance = 0x800D5CE4;
inline constexpr u32 kGpuQueueReset = 0x800D5FE0;     // a0 level
inline constexpr u32 kGpuSync = 0x800D611C;           // a0 0 waits, else polls
inline constexpr u32 kGpuArmTimeOut = 0x800D6264;
inline constexpr u32 kGpuCheckTimeOut = 0x800D6298;
inline constexpr u32 kGpuDetectType = 0x800D6404;     // a0 bit 3
inline constexpr u32 kGpuByteFill = 0x800D64E0;       // a0 start, a1 byte, a2 count

// `gpu_queue`: 64 `gpu_request` records of 96 bytes.
inline constexpr u32 kGpuQueue = 0x800F5430;
inline constexpr u32 kGpuQueueEntries = 64;
inline constexpr u32 kGpuQueueIndexMask = 0x3F;
inline constexpr u32 kGpuRequestBytes = 96;
inline constexpr u32 kGpuQueueBytes = kGpuQueueEntries * kGpuRequestBytes;
inline constexpr u32 kRequestOperation = 0;
inline constexpr u32 kRequestArgument = 4;
inline constexpr u32 kRequestParameter = 8;
inline constexpr u32 kRequestBlock = 12;    // up to 84 bytes
// The engine's words.
inline constexpr u32 kGpuLastRequest = 0x800DB138;    // operation, argument, parameter
inline constexpr u32 kGpuQueueWrite = 0x800DB148;
inline constexpr u32 kGpuQueueRead = 0x800DB14C;
inline constexpr u32 kGpuEnqueueSavedMask = 0x800DB150;
inline constexpr u32 kGpuAdvanceSavedMask = 0x800DB154;
inline constexpr u32 kGpuResetSavedMask = 0x800DB158;
inline constexpr u32 kGpuTimeOutDeadline = 0x800DB15C;
inline constexpr u32 kGpuTimeOutPolls = 0x800DB160;
inline constexpr u32 kGpuTimeOutVblanks = 240;
inline constexpr u32 kGpuTimeOutPollLimit = 0xF0000;
// The time-out report's two lines (formats of the game image).
inline constexpr u32 kGpuTimeOutStateFormat = 0x800C0A3C;    // count, GPUSTAT, CHCR, MADR
inline constexpr u32 kGpuTimeOutRequestFormat = 0x800C0A70;  // the last request's three words

// ---- The driver operations ----
inline constexpr u32 kGpuFillOperation = 0x800D51CC;     // a0 rectangle, a1 colour
inline constexpr u32 kGpuUploadOperation = 0x800D53E4;   // a0 rectangle, a1 source
inline constexpr u32 kGpuDownloadOperation = 0x800D5638; // a0 rectangle, a1 destination
inline constexpr u32 kGpuDownloadSize = 0x800D57CC;      // its entries, in address order
inline constexpr u32 kGpuDownloadPoll = 0x800D57FC;
inline constexpr u32 kGpuDownloadPollTail = 0x800D5824;
inline constexpr u32 kGpuDownloadRead = 0x800D582C;
inline constexpr u32 kGpuDownloadExit = 0x800D58B0;
inline constexpr u32 kGpuControlWrite = 0x800D58D4;      // a0 GP1 word
inline constexpr u32 kGpuControlShadowRead = 0x800D58FC; // a0 command number
inline constexpr u32 kGpuWordSend = 0x800D5910;          // a0 words, a1 count
inline constexpr u32 kGpuListStart = 0x800D5960;         // a0 first packet
inline constexpr u32 kGpuInfoRead = 0x800D59AC;          // a0 index
inline constexpr u32 kGpuEnqueueByAddress = 0x800D59DC;  // a0 operation, a1 argument, a2 parameter

inline constexpr u32 kGpuFillPackets = 0x800F5178;       // 12 words
inline constexpr u32 kGpuFillRestorePacket = 0x800F5198;
inline constexpr u32 kGpuControlShadow = 0x800F51B8;     // 256 bytes
inline constexpr u32 kGpuControlShadowBytes = 256;

// ---- The library's front ----
inline constexpr u32 kGpuReset = 0x800D37C0;             // a0 level
inline constexpr u32 kGpuDisplayModeFlag = 0x800D3918;   // a0 flag
inline constexpr u32 kGpuSetDebugLevel = 0x800D3A2C;
inline constexpr u32 kGpuSetQueueMode = 0x800D3A98;
inline constexpr u32 kGpuSetDrawCallback = 0x800D3B64;
inline constexpr u32 kGpuDisplayEnable = 0x800D3BC0;
inline constexpr u32 kGpuSyncFront = 0x800D3C5C;
inline constexpr u32 kGpuCheckRect = 0x800D3CC8;         // a0 label, a1 rectangle
inline constexpr u32 kGpuFillRect = 0x800D3DF0;          // a0 rectangle, a1-a3 red, green, blue
inline constexpr u32 kGpuLoadImage = 0x800D3E84;         // a0 rectangle, a1 source
inline constexpr u32 kGpuStoreImage = 0x800D3EE8;        // a0 rectangle, a1 destination
inline constexpr u32 kGpuMoveImage = 0x800D3F4C;         // a0 rectangle, a1 x, a2 y
inline constexpr u32 kGpuDrawPacketNow = 0x800D4160;     // a0 packet
inline constexpr u32 kGpuDrawChain = 0x800D41C0;         // a0 first packet
inline constexpr u32 kGpuImageLoadHeader = 0x800D34F8;   // a0 packet, a1 rectangle
inline constexpr u32 kGpuMergePackets = 0x800D355C;      // a0 first, a1 second

// `gpu_move_packet`: the move request's five words; its tag and command word are game image
// data, in the only 20 bytes of the library's data before `ot_terminator` no other datum
// takes.
inline constexpr u32 kGpuMovePacket = 0x800DB0EC;
inline constexpr u32 kGpuMovePacketBytes = 20;

// The front's messages.
inline constexpr u32 kGpuResetBanner = 0x800C0888;       // driver table, state block
inline constexpr u32 kGpuResetTrace = 0x800C08A8;
inline constexpr u32 kGpuDisplayModeTrace = 0x800C08BC;
inline constexpr u32 kGpuDebugLevelLine = 0x800C08D4;    // level, type, display-mode flag
inline constexpr u32 kGpuQueueModeTrace = 0x800C0900;
inline constexpr u32 kGpuDrawCallbackTrace = 0x800C0914;
inline constexpr u32 kGpuDisplayEnableTrace = 0x800C0930;
inline constexpr u32 kGpuSyncTrace = 0x800C0944;
inline constexpr u32 kGpuRectErrorLine = 0x800C0958;     // label
inline constexpr u32 kGpuRectLine = 0x800C0964;          // x, y, width, height
inline constexpr u32 kGpuRectTraceLine = 0x800C0978;     // label
inline constexpr u32 kGpuFillLabel = 0x800C097C;
inline constexpr u32 kGpuLoadLabel = 0x800C0988;
inline constexpr u32 kGpuStoreLabel = 0x800C0994;
inline constexpr u32 kGpuMoveLabel = 0x800C09A0;
inline constexpr u32 kGpuClearTableTrace = 0x800C09AC;   // table, entries
inline constexpr u32 kGpuClearTableReverseTrace = 0x800C09C4;
inline constexpr u32 kGpuDrawChainTrace = 0x800C09DC;
inline constexpr u32 kGpuPutDrawEnvTrace = 0x800C09F0;
inline constexpr u32 kGpuPutDrawEnvLinkedTrace = 0x800C0A08;
inline constexpr u32 kGpuPutDispEnvTrace = 0x800C0A24;
inline constexpr u32 kGpuTraceLevel = 2;

// ---- The library's data (game image data apart from the state block) ----
inline constexpr u32 kGpuDriverTable = 0x800DAFFC;       // 16 words
inline constexpr u32 kGpuDriverPtr = 0x800DB03C;
inline constexpr u32 kGpuDebugPrint = 0x800DB040;        // the print routine's address
inline constexpr u32 kGpuDriverText = 0x800C0854;        // what slot +0 points to
// The slots of `gpu_driver_table`, by byte offset.
inline constexpr u32 kSlotText = 0;
inline constexpr u32 kSlotEnqueueByAddress = 4;
inline constexpr u32 kSlotEnqueue = 8;
inline constexpr u32 kSlotFill = 12;
inline constexpr u32 kSlotControlWrite = 16;
inline constexpr u32 kSlotWordSend = 20;
inline constexpr u32 kSlotListStart = 24;
inline constexpr u32 kSlotDownload = 28;
inline constexpr u32 kSlotUpload = 32;
inline constexpr u32 kSlotAdvance = 36;
inline constexpr u32 kSlotControlShadowRead = 40;
inline constexpr u32 kSlotOtClear = 44;
inline constexpr u32 kSlotInfoRead = 48;
inline constexpr u32 kSlotReset = 52;
inline constexpr u32 kSlotStatusRead = 56;
inline constexpr u32 kSlotSync = 60;
inline constexpr u32 kGpuDriverSlots = 16;

// `gpu_lib_state`: 128 bytes.
inline constexpr u32 kGpuState = 0x800DB044;
inline constexpr u32 kGpuStateBytes = 128;
inline constexpr u32 kGpuType = 0x800DB044;              // byte
inline constexpr u32 kGpuQueueMode = 0x800DB045;         // byte
inline constexpr u32 kGpuDebugLevel = 0x800DB046;        // byte
inline constexpr u32 kGpuDispModeFlag = 0x800DB047;      // byte
inline constexpr u32 kGpuVramWidthLimit = 0x800DB048;         // s16
inline constexpr u32 kGpuVramHeightLimit = 0x800DB04A;        // s16
inline constexpr u32 kGpuDrawPending = 0x800DB04C;
inline constexpr u32 kGpuDrawCallback = 0x800DB050;
inline constexpr u32 kGpuDrawEnvCopy = 0x800DB054;       // 92 bytes
inline constexpr u32 kGpuDispEnvCopy = 0x800DB0B0;       // 20 bytes
inline constexpr u32 kGpuVramWidthTable = 0x800DB0C4;    // five words, by type
inline constexpr u32 kGpuVramHeightTable = 0x800DB0D8;
inline constexpr u32 kGpuTypes = 5;

// The register address words.
inline constexpr u32 kGpuDataPortPtr = 0x800DB114;       // GP0 / GPUREAD
inline constexpr u32 kGpuControlPortPtr = 0x800DB118;    // GP1 / GPUSTAT
inline constexpr u32 kGpuDmaAddressPtr = 0x800DB11C;     // channel 2
inline constexpr u32 kGpuDmaBlockPtr = 0x800DB120;
inline constexpr u32 kGpuDmaControlPtr = 0x800DB124;
inline constexpr u32 kGpuOtcAddressPtr = 0x800DB128;     // channel 6
inline constexpr u32 kGpuOtcBlockPtr = 0x800DB12C;
inline constexpr u32 kGpuOtcControlPtr = 0x800DB130;
inline constexpr u32 kGpuDpcrPtr = 0x800DB134;

// Register bits and words the library uses.
inline constexpr u32 kDmaBusy = 0x01000000;
inline constexpr u32 kGpuStatReady = 0x04000000;         // a command word can go
inline constexpr u32 kGpuStatReadReady = 0x08000000;     // VRAM data waits at GPUREAD
inline constexpr u32 kGpuStatOddField = 0x80000000;
inline constexpr u32 kDpcrGpuEnable = 0x00000800;
inline constexpr u32 kDpcrOtcEnable = 0x08000000;
inline constexpr u32 kDmaStopped = 0x00000401;
inline constexpr u32 kDmaListFromRam = 0x01000401;
inline constexpr u32 kDmaBlocksFromRam = 0x01000201;
inline constexpr u32 kDmaBlocksToRam = 0x01000200;
inline constexpr u32 kOtcStart = 0x11000002;

// `vram_rect`.
inline constexpr u32 kRectX = 0;
inline constexpr u32 kRectY = 2;
inline constexpr u32 kRectWidth = 4;
inline constexpr u32 kRectHeight = 6;
inline constexpr u32 kRectBytes = 8;

// ---- The drawing environment ----
inline constexpr u32 kGpuDrawEnvDefaults = 0x800D2368;   // a0 record, a1 x, a2 y, a3 w, sp+16 h
inline constexpr u32 kGpuPutDrawEnv = 0x800D4234;        // a0 record
inline constexpr u32 kGpuPutDrawEnvLinked = 0x800D42F8;  // a0 link target, a1 record
inline constexpr u32 kGpuGetDrawEnv = 0x800D43D4;        // a0 destination
inline constexpr u32 kGpuTextureWindowPacket = 0x800D4928;
inline constexpr u32 kGpuDrawAreaPacket = 0x800D4964;
inline constexpr u32 kGpuOffsetPacket = 0x800D49E8;
inline constexpr u32 kGpuMaskPacket = 0x800D4A2C;
inline constexpr u32 kGpuDrawModeWindowPacket = 0x800D4A54;  // sp+16 texture window or 0
inline constexpr u32 kGpuSettingPacket = 0x800D4AAC;     // a0 packet, a1 record
inline constexpr u32 kGpuDrawModeWord = 0x800D4D50;      // a0 displayed area, a1 dither, a2 page
inline constexpr u32 kGpuAreaTopLeftWord = 0x800D4DAC;   // a0 x, a1 y
inline constexpr u32 kGpuAreaBottomRightWord = 0x800D4E78;
inline constexpr u32 kGpuOffsetWord = 0x800D4F44;
inline constexpr u32 kGpuTextureWindowWord = 0x800D4F8C; // a0 rectangle or 0

// `draw_env`: 92 bytes.
inline constexpr u32 kDrawEnvClip = 0;           // vram_rect
inline constexpr u32 kDrawEnvOffsetX = 8;
inline constexpr u32 kDrawEnvOffsetY = 10;
inline constexpr u32 kDrawEnvTextureWindow = 12; // vram_rect
inline constexpr u32 kDrawEnvTexturePage = 20;   // u16
inline constexpr u32 kDrawEnvDither = 22;
inline constexpr u32 kDrawEnvDisplayedArea = 23;
inline constexpr u32 kDrawEnvBackground = 24;
inline constexpr u32 kDrawEnvRed = 25;
inline constexpr u32 kDrawEnvGreen = 26;
inline constexpr u32 kDrawEnvBlue = 27;
inline constexpr u32 kDrawEnvPacket = 28;        // 64 bytes
inline constexpr u32 kDrawEnvPacketBytes = 64;
inline constexpr u32 kDrawEnvBytes = 92;
inline constexpr u32 kDrawEnvDefaultPage = 0x000A;

// ---- The display environment ----
inline constexpr u32 kGpuDispEnvDefaults = 0x800D2438;   // a0 record, a1 x, a2 y, a3 w, sp+16 h
inline constexpr u32 kGpuPutDispEnv = 0x800D440C;        // a0 record
inline constexpr u32 kGpuGetDispEnv = 0x800D48BC;        // a0 destination
inline constexpr u32 kGpuOddField = 0x800D48F4;
inline constexpr u32 kGpuDisplayStartX = 0x800D5010;     // a0 record; on into the next
inline constexpr u32 kGpuDisplayStartXTail = 0x800D5028;

// `disp_env`: 20 bytes.
inline constexpr u32 kDispEnvDisplay = 0;        // vram_rect
inline constexpr u32 kDispEnvScreenX = 8;
inline constexpr u32 kDispEnvScreenY = 10;
inline constexpr u32 kDispEnvScreenWidth = 12;
inline constexpr u32 kDispEnvScreenHeight = 14;
inline constexpr u32 kDispEnvInterlace = 16;
inline constexpr u32 kDispEnv24Bit = 17;
inline constexpr u32 kDispEnvVideoMode = 18;
inline constexpr u32 kDispEnvReserved = 19;
inline constexpr u32 kDispEnvBytes = 20;

// ---- The debug font and its text streams ----
inline constexpr u32 kGpuUploadImage = 0x800D21AC;    // a0 data, a1 mode, a2 blending, a3 x, sp+16..
inline constexpr u32 kGpuUploadClut256 = 0x800D2298;  // a0 colours, a1 x, a2 y
inline constexpr u32 kGpuUploadClut16 = 0x800D2300;
inline constexpr u32 kGpuFontLoad = 0x800D24B4;       // a0 x, a1 y
inline constexpr u32 kGpuStreamSelect = 0x800D2474;   // a0 stream
inline constexpr u32 kGpuStreamOpen = 0x800D2558;     // a0-a3 area, sp+16 background, sp+20 capacity
inline constexpr u32 kGpuStreamFlush = 0x800D2810;    // a0 stream, or the selected one

inline constexpr u32 kTextStreamTable = 0x800DA46C;   // eight records of 48 bytes
inline constexpr u32 kTextStreamCount = 0x800DA5EC;
inline constexpr u32 kTextStreamSelected = 0x800DA5F0;
inline constexpr u32 kDebugFontClutData = 0x800DA5F4; // 16 colours
inline constexpr u32 kDebugFontImage = 0x800DA7F4;    // 128 x 32 pixels at 4 bits
inline constexpr u32 kDebugFontImageBytes = 2048;
inline constexpr u32 kTextCharUsed = 0x800DAFF4;
inline constexpr u32 kTextCharPool = 0x800F0D70;      // 1024 bytes
inline constexpr u32 kTextSpritePool = 0x800F1170;    // 1024 packets of 16 bytes
inline constexpr u32 kDebugFontTpage = 0x800F5170;
inline constexpr u32 kDebugFontClut = 0x800F5174;
inline constexpr u32 kTextStreams = 8;
inline constexpr u32 kTextStreamBytes = 48;
inline constexpr u32 kTextPoolChars = 1024;
inline constexpr u32 kTextSpriteBytes = 16;
inline constexpr u32 kFontClutLine = 128;             // below the image's top
inline constexpr u32 kFontWidth = 128;
inline constexpr u32 kFontHeight = 32;
inline constexpr u32 kFontCell = 8;

// `text_stream`: a background packet whose position and size are the area, the draw-mode
// packet heading its chain, then the stream's own words.
inline constexpr u32 kStreamBackgroundCode = 7;
inline constexpr u32 kStreamX = 8;
inline constexpr u32 kStreamY = 10;
inline constexpr u32 kStreamWidth = 12;
inline constexpr u32 kStreamHeight = 14;
inline constexpr u32 kStreamDrawMode = 16;            // 12 bytes
inline constexpr u32 kStreamCapacity = 28;
inline constexpr u32 kStreamSprites = 32;
inline constexpr u32 kStreamBuffer = 36;
inline constexpr u32 kStreamCount = 40;
inline constexpr u32 kStreamNoWrap = 44;
// A glyph sprite: tag, colour and code, x and y, u and v, CLUT word.
inline constexpr u32 kSpriteX = 8;
inline constexpr u32 kSpriteY = 10;
inline constexpr u32 kSpriteU = 12;
inline constexpr u32 kSpriteV = 13;
inline constexpr u32 kSpriteClut = 14;

// ---- The formatted print into a stream ----
inline constexpr u32 kGpuPrint = 0x800D2B34;          // stores a0-a3, on into the body
inline constexpr u32 kGpuPrintBody = 0x800D2B44;
inline constexpr u32 kGpuPrintDecimal = 0x800D2CE8;   // the body's case entries
inline constexpr u32 kGpuPrintHex = 0x800D2D68;
inline constexpr u32 kGpuPrintCharacter = 0x800D2DE0;
inline constexpr u32 kGpuPrintString = 0x800D2E00;
inline constexpr u32 kGpuPrintTail = 0x800D2E20;
inline constexpr u32 kPrintConvTable = 0x800C0700;    // 33 entries, 'X' to 'x'
inline constexpr u32 kPrintConvFirst = 0x58;
inline constexpr u32 kPrintConvEntries = 33;
inline constexpr u32 kPrintHexDigits = 0x800DAFF8;    // the address of 16 digit characters
inline constexpr u32 kPrintHexDigitText = 0x800C06E8;
inline constexpr u32 kPrintFrame = 568;
inline constexpr u32 kPrintBuffer = 16;               // 512 bytes, filled from its end
inline constexpr u32 kPrintBufferBytes = 512;
inline constexpr u32 kPrintCursor = 528;
inline constexpr u32 kPrintSaved = 536;       // s0-s5, then ra

// ---- The dumps ----
inline constexpr u32 kGpuDumpTexturePage = 0x800D2FF4;
inline constexpr u32 kGpuDumpClut = 0x800D30C4;
inline constexpr u32 kGpuDumpDrawEnv = 0x800D3594;
inline constexpr u32 kGpuDumpDispEnv = 0x800D3714;
inline constexpr u32 kDumpTexturePageFormat = 0x800C0784;  // mode, blending, x, y
inline constexpr u32 kDumpClutFormat = 0x800C079C;         // x, y
inline constexpr u32 kDumpClipFormat = 0x800C07AC;
inline constexpr u32 kDumpOffsetFormat = 0x800C07C4;
inline constexpr u32 kDumpWindowFormat = 0x800C07D4;
inline constexpr u32 kDumpDitherFormat = 0x800C07EC;
inline constexpr u32 kDumpDisplayedAreaFormat = 0x800C07F8;
inline constexpr u32 kDumpDisplayFormat = 0x800C0804;
inline constexpr u32 kDumpScreenFormat = 0x800C0820;
inline constexpr u32 kDumpInterlaceFormat = 0x800C083C;
inline constexpr u32 kDump24BitFormat = 0x800C0848;

// ---- Routines of the library's neighbours it calls ----
inline constexpr u32 kGpuVsync = 0x800CDF08;              // a0 -1: v0 the vertical-blank count
inline constexpr u32 kGpuInstallCallbackManager = 0x800CE0EC;
inline constexpr u32 kGpuSetDmaCallback = 0x800CE14C;     // a0 channel, a1 routine or 0
inline constexpr u32 kGpuSwapInterruptMask = 0x800CE268;  // a0 new mask; v0 the old one
inline constexpr u32 kGpuVideoMode = 0x800CEBE4;          // v0 0 (60 Hz) or 1 (50 Hz)
inline constexpr u32 kGpuDmaChannel = 2;

} // namespace game
