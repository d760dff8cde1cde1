// Guest addresses of the game's GPU library: its routines (packets and ordering tables, the
// texture-page, CLUT and draw-mode words, the command queue engine, the driver operations,
// the front routines, the drawing and display environments, the debug font with its text
// streams and formatted print, the dumps), the data of the game image they read (the driver
// table, the state block, the register address words, the VRAM limit tables, the end packet
// of every ordering table, the messages), the work areas they keep, and the layouts of their
// records (`gpu_packet`, `vram_rect`, `gpu_request`, `draw_env`, `disp_env`, `text_stream`).
// Shared by the routines, their rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace game {

// ---- Packets and ordering tables ----
#define GAME_ENTRY_kGpuNextPacket GAME_AT(800D3104)
inline constexpr u32 kGpuNextPacket = GAME_ENTRY(kGpuNextPacket);  // a0 packet; v0 the next one's address
#define GAME_ENTRY_kGpuIsEndPacket GAME_AT(800D3120)
inline constexpr u32 kGpuIsEndPacket = GAME_ENTRY(kGpuIsEndPacket);  // a0 packet; v0 1 at the end marker
#define GAME_ENTRY_kGpuLinkPacket GAME_AT(800D313C)
inline constexpr u32 kGpuLinkPacket = GAME_ENTRY(kGpuLinkPacket);  // a0 entry or packet, a1 packet
#define GAME_ENTRY_kGpuLinkChain GAME_AT(800D3178)
inline constexpr u32 kGpuLinkChain = GAME_ENTRY(kGpuLinkChain);  // a0 entry, a1 first, a2 last packet
#define GAME_ENTRY_kGpuSetLink GAME_AT(800D31B4)
inline constexpr u32 kGpuSetLink = GAME_ENTRY(kGpuSetLink);  // a0 packet, a1 address
#define GAME_ENTRY_kGpuEndPacket GAME_AT(800D31D8)
inline constexpr u32 kGpuEndPacket = GAME_ENTRY(kGpuEndPacket);  // a0 packet
#define GAME_ENTRY_kGpuSetSemiTransparent GAME_AT(800D31F0)
inline constexpr u32 kGpuSetSemiTransparent = GAME_ENTRY(kGpuSetSemiTransparent);  // a0 packet, a1 flag
#define GAME_ENTRY_kGpuSetRawTexture GAME_AT(800D3218)
inline constexpr u32 kGpuSetRawTexture = GAME_ENTRY(kGpuSetRawTexture);  // a0 packet, a1 flag
#define GAME_ENTRY_kGpuSetMovePacket GAME_AT(800D3428)
inline constexpr u32 kGpuSetMovePacket = GAME_ENTRY(kGpuSetMovePacket);  // a0 packet: length 5, 0x01, 0x80000000
#define GAME_ENTRY_kGpuClearTable GAME_AT(800D4010)
inline constexpr u32 kGpuClearTable = GAME_ENTRY(kGpuClearTable);  // a0 table, a1 entries: forward
#define GAME_ENTRY_kGpuClearTableReverse GAME_AT(800D40C8)
inline constexpr u32 kGpuClearTableReverse = GAME_ENTRY(kGpuClearTableReverse);

// The header setters: the length byte, then the command code (and a polyline's terminator).
// GPU_HEADER_SETTERS(X, P): X(entry, length, code) for each plain setter and P(...) for each
// polyline's, in address order; the routines and the table below are made from it.
#define GAME_ENTRY_kGpuSetFlatTriangle GAME_AT(800D3240)
#define GAME_ENTRY_kGpuSetFlatTexturedTriangle GAME_AT(800D3254)
#define GAME_ENTRY_kGpuSetShadedTriangle GAME_AT(800D3268)
#define GAME_ENTRY_kGpuSetShadedTexturedTriangle GAME_AT(800D327C)
#define GAME_ENTRY_kGpuSetFlatQuad GAME_AT(800D3290)
#define GAME_ENTRY_kGpuSetFlatTexturedQuad GAME_AT(800D32A4)
#define GAME_ENTRY_kGpuSetShadedQuad GAME_AT(800D32B8)
#define GAME_ENTRY_kGpuSetShadedTexturedQuad GAME_AT(800D32CC)
#define GAME_ENTRY_kGpuSetTexturedSprite8 GAME_AT(800D32E0)
#define GAME_ENTRY_kGpuSetTexturedSprite16 GAME_AT(800D32F4)
#define GAME_ENTRY_kGpuSetTexturedSprite GAME_AT(800D3308)
#define GAME_ENTRY_kGpuSetDot GAME_AT(800D331C)
#define GAME_ENTRY_kGpuSetRectangle8 GAME_AT(800D3330)
#define GAME_ENTRY_kGpuSetRectangle16 GAME_AT(800D3344)
#define GAME_ENTRY_kGpuSetRectangle GAME_AT(800D3358)
#define GAME_ENTRY_kGpuSetFlatLine GAME_AT(800D336C)
#define GAME_ENTRY_kGpuSetShadedLine GAME_AT(800D3380)
#define GAME_ENTRY_kGpuSetFlatPolyline3 GAME_AT(800D3394)
#define GAME_ENTRY_kGpuSetShadedPolyline3 GAME_AT(800D33B4)
#define GAME_ENTRY_kGpuSetFlatPolyline4 GAME_AT(800D33D4)
#define GAME_ENTRY_kGpuSetShadedPolyline4 GAME_AT(800D33F4)
#define GAME_ENTRY_kGpuSetFill GAME_AT(800D3414)
#define GPU_HEADER_SETTERS(X, P)                                               \
    X(kGpuSetFlatTriangle, 4, 0x20) /* flat triangle */                        \
    X(kGpuSetFlatTexturedTriangle, 7, 0x24) /* flat textured triangle */       \
    X(kGpuSetShadedTriangle, 6, 0x30) /* shaded triangle */                    \
    X(kGpuSetShadedTexturedTriangle, 9, 0x34) /* shaded textured triangle */   \
    X(kGpuSetFlatQuad, 5, 0x28) /* flat quadrilateral */                       \
    X(kGpuSetFlatTexturedQuad, 9, 0x2C) /* flat textured quadrilateral */      \
    X(kGpuSetShadedQuad, 8, 0x38) /* shaded quadrilateral */                   \
    X(kGpuSetShadedTexturedQuad, 12, 0x3C) /* shaded textured quadrilateral */ \
    X(kGpuSetTexturedSprite8, 3, 0x74) /* 8x8 textured rectangle */            \
    X(kGpuSetTexturedSprite16, 3, 0x7C) /* 16x16 textured rectangle */         \
    X(kGpuSetTexturedSprite, 4, 0x64) /* textured rectangle of any size */     \
    X(kGpuSetDot, 2, 0x68) /* dot */                                           \
    X(kGpuSetRectangle8, 2, 0x70) /* 8x8 rectangle */                          \
    X(kGpuSetRectangle16, 2, 0x78) /* 16x16 rectangle */                       \
    X(kGpuSetRectangle, 3, 0x60) /* rectangle of any size */                   \
    X(kGpuSetFlatLine, 3, 0x40) /* flat line */                                \
    X(kGpuSetShadedLine, 4, 0x50) /* shaded line */                            \
    P(kGpuSetFlatPolyline3, 5, 0x48) /* flat polyline of 3 points */           \
    P(kGpuSetShadedPolyline3, 7, 0x58) /* shaded polyline of 3 points */       \
    P(kGpuSetFlatPolyline4, 6, 0x4C) /* flat polyline of 4 points */           \
    P(kGpuSetShadedPolyline4, 9, 0x5C) /* shaded polyline of 4 points */       \
    X(kGpuSetFill, 3, 0x02) /* rectangle fill in VRAM */

struct GpuHeaderSetter {
    u32 entry;
    u32 length;
    u32 code;
    bool polyline;
};
#define GPU_SETTER_ROW(entry, length, code) GpuHeaderSetter{GAME_ENTRY(entry), length, code, false},
#define GPU_POLYLINE_ROW(entry, length, code) GpuHeaderSetter{GAME_ENTRY(entry), length, code, true},
inline constexpr GpuHeaderSetter kGpuHeaderSetters[] = {GPU_HEADER_SETTERS(GPU_SETTER_ROW, GPU_POLYLINE_ROW)};
#undef GPU_SETTER_ROW
#undef GPU_POLYLINE_ROW
inline constexpr u32 kGpuSetTexturedSprite8 = GAME_ENTRY(kGpuSetTexturedSprite8);
inline constexpr u32 kGpuSetRectangle8 = GAME_ENTRY(kGpuSetRectangle8);
inline constexpr u32 kGpuSetFlatTriangle = GAME_ENTRY(kGpuSetFlatTriangle);
inline constexpr u32 kGpuSetTexturedSprite16 = GAME_ENTRY(kGpuSetTexturedSprite16);
inline constexpr u32 kGpuSetRectangle = GAME_ENTRY(kGpuSetRectangle);
inline constexpr u32 kGpuSetFlatQuad = GAME_ENTRY(kGpuSetFlatQuad);
inline constexpr u32 kGpuSetFlatTexturedQuad = GAME_ENTRY(kGpuSetFlatTexturedQuad);
inline constexpr u32 kGpuSetTexturedSprite = GAME_ENTRY(kGpuSetTexturedSprite);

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
#define GAME_ENTRY_kGpuGetType GAME_AT(800D3B44)
inline constexpr u32 kGpuGetType = GAME_ENTRY(kGpuGetType);
#define GAME_ENTRY_kGpuGetDebugLevel GAME_AT(800D3B54)
inline constexpr u32 kGpuGetDebugLevel = GAME_ENTRY(kGpuGetDebugLevel);
#define GAME_ENTRY_kGpuTexturePage GAME_AT(800D2F14)
inline constexpr u32 kGpuTexturePage = GAME_ENTRY(kGpuTexturePage);  // a0 colour mode, a1 blending, a2 x, a3 y
#define GAME_ENTRY_kGpuClut GAME_AT(800D2FDC)
inline constexpr u32 kGpuClut = GAME_ENTRY(kGpuClut);  // a0 x, a1 y
// a0 packet, a1 displayed area, a2 dither, a3 page
#define GAME_ENTRY_kGpuDrawModePacket GAME_AT(800D3444)
inline constexpr u32 kGpuDrawModePacket = GAME_ENTRY(kGpuDrawModePacket);

// ---- The command queue engine ----
#define GAME_ENTRY_kGpuStatusRead GAME_AT(800D50CC)
inline constexpr u32 kGpuStatusRead = GAME_ENTRY(kGpuStatusRead);
#define GAME_ENTRY_kGpuOtClearDma GAME_AT(800D50E4)
inline constexpr u32 kGpuOtClearDma = GAME_ENTRY(kGpuOtClearDma);  // a0 table, a1 entries
#define GAME_ENTRY_kGpuEnqueue GAME_AT(800D5A00)
inline constexpr u32 kGpuEnqueue = GAME_ENTRY(kGpuEnqueue);  // a0 operation, a1 block, a2 size, a3 parameter
#define GAME_ENTRY_kGpuQueueAdvance GAME_AT(800D5CE4)
inline constexpr u32 kGpuQueueAdvance = GAME_ENTRY(kGpuQueueAdvance);
#define GAME_ENTRY_kGpuQueueReset GAME_AT(800D5FE0)
inline constexpr u32 kGpuQueueReset = GAME_ENTRY(kGpuQueueReset);  // a0 level
#define GAME_ENTRY_kGpuSync GAME_AT(800D611C)
inline constexpr u32 kGpuSync = GAME_ENTRY(kGpuSync);  // a0 0 waits, else polls
#define GAME_ENTRY_kGpuArmTimeOut GAME_AT(800D6264)
inline constexpr u32 kGpuArmTimeOut = GAME_ENTRY(kGpuArmTimeOut);
#define GAME_ENTRY_kGpuCheckTimeOut GAME_AT(800D6298)
inline constexpr u32 kGpuCheckTimeOut = GAME_ENTRY(kGpuCheckTimeOut);
#define GAME_ENTRY_kGpuDetectType GAME_AT(800D6404)
inline constexpr u32 kGpuDetectType = GAME_ENTRY(kGpuDetectType);  // a0 bit 3
#define GAME_ENTRY_kGpuByteFill GAME_AT(800D64E0)
inline constexpr u32 kGpuByteFill = GAME_ENTRY(kGpuByteFill);  // a0 start, a1 byte, a2 count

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
#define GAME_ENTRY_kGpuFillOperation GAME_AT(800D51CC)
inline constexpr u32 kGpuFillOperation = GAME_ENTRY(kGpuFillOperation);  // a0 rectangle, a1 colour
#define GAME_ENTRY_kGpuUploadOperation GAME_AT(800D53E4)
inline constexpr u32 kGpuUploadOperation = GAME_ENTRY(kGpuUploadOperation);  // a0 rectangle, a1 source
#define GAME_ENTRY_kGpuDownloadOperation GAME_AT(800D5638)
inline constexpr u32 kGpuDownloadOperation = GAME_ENTRY(kGpuDownloadOperation);  // a0 rectangle, a1 destination
#define GAME_ENTRY_kGpuDownloadSize GAME_AT(800D57CC)
inline constexpr u32 kGpuDownloadSize = GAME_ENTRY(kGpuDownloadSize);  // its entries, in address order
#define GAME_ENTRY_kGpuDownloadPoll GAME_AT(800D57FC)
inline constexpr u32 kGpuDownloadPoll = GAME_ENTRY(kGpuDownloadPoll);
#define GAME_ENTRY_kGpuDownloadPollTail GAME_AT(800D5824)
inline constexpr u32 kGpuDownloadPollTail = GAME_ENTRY(kGpuDownloadPollTail);
#define GAME_ENTRY_kGpuDownloadRead GAME_AT(800D582C)
inline constexpr u32 kGpuDownloadRead = GAME_ENTRY(kGpuDownloadRead);
#define GAME_ENTRY_kGpuDownloadExit GAME_AT(800D58B0)
inline constexpr u32 kGpuDownloadExit = GAME_ENTRY(kGpuDownloadExit);
#define GAME_ENTRY_kGpuControlWrite GAME_AT(800D58D4)
inline constexpr u32 kGpuControlWrite = GAME_ENTRY(kGpuControlWrite);  // a0 GP1 word
#define GAME_ENTRY_kGpuControlShadowRead GAME_AT(800D58FC)
inline constexpr u32 kGpuControlShadowRead = GAME_ENTRY(kGpuControlShadowRead);  // a0 command number
#define GAME_ENTRY_kGpuWordSend GAME_AT(800D5910)
inline constexpr u32 kGpuWordSend = GAME_ENTRY(kGpuWordSend);  // a0 words, a1 count
#define GAME_ENTRY_kGpuListStart GAME_AT(800D5960)
inline constexpr u32 kGpuListStart = GAME_ENTRY(kGpuListStart);  // a0 first packet
#define GAME_ENTRY_kGpuInfoRead GAME_AT(800D59AC)
inline constexpr u32 kGpuInfoRead = GAME_ENTRY(kGpuInfoRead);  // a0 index
// a0 operation, a1 argument, a2 parameter
#define GAME_ENTRY_kGpuEnqueueByAddress GAME_AT(800D59DC)
inline constexpr u32 kGpuEnqueueByAddress = GAME_ENTRY(kGpuEnqueueByAddress);

inline constexpr u32 kGpuFillPackets = 0x800F5178;       // 12 words
inline constexpr u32 kGpuFillRestorePacket = 0x800F5198;
inline constexpr u32 kGpuControlShadow = 0x800F51B8;     // 256 bytes
inline constexpr u32 kGpuControlShadowBytes = 256;

// ---- The library's front ----
#define GAME_ENTRY_kGpuReset GAME_AT(800D37C0)
inline constexpr u32 kGpuReset = GAME_ENTRY(kGpuReset);  // a0 level
#define GAME_ENTRY_kGpuDisplayModeFlag GAME_AT(800D3918)
inline constexpr u32 kGpuDisplayModeFlag = GAME_ENTRY(kGpuDisplayModeFlag);  // a0 flag
#define GAME_ENTRY_kGpuSetDebugLevel GAME_AT(800D3A2C)
inline constexpr u32 kGpuSetDebugLevel = GAME_ENTRY(kGpuSetDebugLevel);
#define GAME_ENTRY_kGpuSetQueueMode GAME_AT(800D3A98)
inline constexpr u32 kGpuSetQueueMode = GAME_ENTRY(kGpuSetQueueMode);
#define GAME_ENTRY_kGpuSetDrawCallback GAME_AT(800D3B64)
inline constexpr u32 kGpuSetDrawCallback = GAME_ENTRY(kGpuSetDrawCallback);
#define GAME_ENTRY_kGpuDisplayEnable GAME_AT(800D3BC0)
inline constexpr u32 kGpuDisplayEnable = GAME_ENTRY(kGpuDisplayEnable);
#define GAME_ENTRY_kGpuSyncFront GAME_AT(800D3C5C)
inline constexpr u32 kGpuSyncFront = GAME_ENTRY(kGpuSyncFront);
#define GAME_ENTRY_kGpuCheckRect GAME_AT(800D3CC8)
inline constexpr u32 kGpuCheckRect = GAME_ENTRY(kGpuCheckRect);  // a0 label, a1 rectangle
#define GAME_ENTRY_kGpuFillRect GAME_AT(800D3DF0)
inline constexpr u32 kGpuFillRect = GAME_ENTRY(kGpuFillRect);  // a0 rectangle, a1-a3 red, green, blue
#define GAME_ENTRY_kGpuLoadImage GAME_AT(800D3E84)
inline constexpr u32 kGpuLoadImage = GAME_ENTRY(kGpuLoadImage);  // a0 rectangle, a1 source
#define GAME_ENTRY_kGpuStoreImage GAME_AT(800D3EE8)
inline constexpr u32 kGpuStoreImage = GAME_ENTRY(kGpuStoreImage);  // a0 rectangle, a1 destination
#define GAME_ENTRY_kGpuMoveImage GAME_AT(800D3F4C)
inline constexpr u32 kGpuMoveImage = GAME_ENTRY(kGpuMoveImage);  // a0 rectangle, a1 x, a2 y
#define GAME_ENTRY_kGpuDrawPacketNow GAME_AT(800D4160)
inline constexpr u32 kGpuDrawPacketNow = GAME_ENTRY(kGpuDrawPacketNow);  // a0 packet
#define GAME_ENTRY_kGpuDrawChain GAME_AT(800D41C0)
inline constexpr u32 kGpuDrawChain = GAME_ENTRY(kGpuDrawChain);  // a0 first packet
#define GAME_ENTRY_kGpuImageLoadHeader GAME_AT(800D34F8)
inline constexpr u32 kGpuImageLoadHeader = GAME_ENTRY(kGpuImageLoadHeader);  // a0 packet, a1 rectangle
#define GAME_ENTRY_kGpuMergePackets GAME_AT(800D355C)
inline constexpr u32 kGpuMergePackets = GAME_ENTRY(kGpuMergePackets);  // a0 first, a1 second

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
#define GAME_ENTRY_kGpuDrawEnvDefaults GAME_AT(800D2368)
inline constexpr u32 kGpuDrawEnvDefaults = GAME_ENTRY(kGpuDrawEnvDefaults);  // a0 record, a1 x, a2 y, a3 w, sp+16 h
#define GAME_ENTRY_kGpuPutDrawEnv GAME_AT(800D4234)
inline constexpr u32 kGpuPutDrawEnv = GAME_ENTRY(kGpuPutDrawEnv);  // a0 record
#define GAME_ENTRY_kGpuPutDrawEnvLinked GAME_AT(800D42F8)
inline constexpr u32 kGpuPutDrawEnvLinked = GAME_ENTRY(kGpuPutDrawEnvLinked);  // a0 link target, a1 record
#define GAME_ENTRY_kGpuGetDrawEnv GAME_AT(800D43D4)
inline constexpr u32 kGpuGetDrawEnv = GAME_ENTRY(kGpuGetDrawEnv);  // a0 destination
#define GAME_ENTRY_kGpuTextureWindowPacket GAME_AT(800D4928)
inline constexpr u32 kGpuTextureWindowPacket = GAME_ENTRY(kGpuTextureWindowPacket);
#define GAME_ENTRY_kGpuDrawAreaPacket GAME_AT(800D4964)
inline constexpr u32 kGpuDrawAreaPacket = GAME_ENTRY(kGpuDrawAreaPacket);
#define GAME_ENTRY_kGpuOffsetPacket GAME_AT(800D49E8)
inline constexpr u32 kGpuOffsetPacket = GAME_ENTRY(kGpuOffsetPacket);
#define GAME_ENTRY_kGpuMaskPacket GAME_AT(800D4A2C)
inline constexpr u32 kGpuMaskPacket = GAME_ENTRY(kGpuMaskPacket);
#define GAME_ENTRY_kGpuDrawModeWindowPacket GAME_AT(800D4A54)
inline constexpr u32 kGpuDrawModeWindowPacket = GAME_ENTRY(kGpuDrawModeWindowPacket);  // sp+16 texture window or 0
#define GAME_ENTRY_kGpuSettingPacket GAME_AT(800D4AAC)
inline constexpr u32 kGpuSettingPacket = GAME_ENTRY(kGpuSettingPacket);  // a0 packet, a1 record
#define GAME_ENTRY_kGpuDrawModeWord GAME_AT(800D4D50)
inline constexpr u32 kGpuDrawModeWord = GAME_ENTRY(kGpuDrawModeWord);  // a0 displayed area, a1 dither, a2 page
#define GAME_ENTRY_kGpuAreaTopLeftWord GAME_AT(800D4DAC)
inline constexpr u32 kGpuAreaTopLeftWord = GAME_ENTRY(kGpuAreaTopLeftWord);  // a0 x, a1 y
#define GAME_ENTRY_kGpuAreaBottomRightWord GAME_AT(800D4E78)
inline constexpr u32 kGpuAreaBottomRightWord = GAME_ENTRY(kGpuAreaBottomRightWord);
#define GAME_ENTRY_kGpuOffsetWord GAME_AT(800D4F44)
inline constexpr u32 kGpuOffsetWord = GAME_ENTRY(kGpuOffsetWord);
#define GAME_ENTRY_kGpuTextureWindowWord GAME_AT(800D4F8C)
inline constexpr u32 kGpuTextureWindowWord = GAME_ENTRY(kGpuTextureWindowWord);  // a0 rectangle or 0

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
#define GAME_ENTRY_kGpuDispEnvDefaults GAME_AT(800D2438)
inline constexpr u32 kGpuDispEnvDefaults = GAME_ENTRY(kGpuDispEnvDefaults);  // a0 record, a1 x, a2 y, a3 w, sp+16 h
#define GAME_ENTRY_kGpuPutDispEnv GAME_AT(800D440C)
inline constexpr u32 kGpuPutDispEnv = GAME_ENTRY(kGpuPutDispEnv);  // a0 record
#define GAME_ENTRY_kGpuGetDispEnv GAME_AT(800D48BC)
inline constexpr u32 kGpuGetDispEnv = GAME_ENTRY(kGpuGetDispEnv);  // a0 destination
#define GAME_ENTRY_kGpuOddField GAME_AT(800D48F4)
inline constexpr u32 kGpuOddField = GAME_ENTRY(kGpuOddField);
#define GAME_ENTRY_kGpuDisplayStartX GAME_AT(800D5010)
inline constexpr u32 kGpuDisplayStartX = GAME_ENTRY(kGpuDisplayStartX);  // a0 record; on into the next
#define GAME_ENTRY_kGpuDisplayStartXTail GAME_AT(800D5028)
inline constexpr u32 kGpuDisplayStartXTail = GAME_ENTRY(kGpuDisplayStartXTail);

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
#define GAME_ENTRY_kGpuUploadImage GAME_AT(800D21AC)
inline constexpr u32 kGpuUploadImage = GAME_ENTRY(kGpuUploadImage);  // a0 data, a1 mode, a2 blending, a3 x, sp+16..
#define GAME_ENTRY_kGpuUploadClut256 GAME_AT(800D2298)
inline constexpr u32 kGpuUploadClut256 = GAME_ENTRY(kGpuUploadClut256);  // a0 colours, a1 x, a2 y
#define GAME_ENTRY_kGpuUploadClut16 GAME_AT(800D2300)
inline constexpr u32 kGpuUploadClut16 = GAME_ENTRY(kGpuUploadClut16);
#define GAME_ENTRY_kGpuFontLoad GAME_AT(800D24B4)
inline constexpr u32 kGpuFontLoad = GAME_ENTRY(kGpuFontLoad);  // a0 x, a1 y
#define GAME_ENTRY_kGpuStreamSelect GAME_AT(800D2474)
inline constexpr u32 kGpuStreamSelect = GAME_ENTRY(kGpuStreamSelect);  // a0 stream
#define GAME_ENTRY_kGpuStreamOpen GAME_AT(800D2558)
inline constexpr u32 kGpuStreamOpen = GAME_ENTRY(kGpuStreamOpen);  // a0-a3 area, sp+16 background, sp+20 capacity
#define GAME_ENTRY_kGpuStreamFlush GAME_AT(800D2810)
inline constexpr u32 kGpuStreamFlush = GAME_ENTRY(kGpuStreamFlush);  // a0 stream, or the selected one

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
#define GAME_ENTRY_kGpuPrint GAME_AT(800D2B34)
inline constexpr u32 kGpuPrint = GAME_ENTRY(kGpuPrint);  // stores a0-a3, on into the body
#define GAME_ENTRY_kGpuPrintBody GAME_AT(800D2B44)
inline constexpr u32 kGpuPrintBody = GAME_ENTRY(kGpuPrintBody);
#define GAME_ENTRY_kGpuPrintDecimal GAME_AT(800D2CE8)
inline constexpr u32 kGpuPrintDecimal = GAME_ENTRY(kGpuPrintDecimal);  // the body's case entries
#define GAME_ENTRY_kGpuPrintHex GAME_AT(800D2D68)
inline constexpr u32 kGpuPrintHex = GAME_ENTRY(kGpuPrintHex);
#define GAME_ENTRY_kGpuPrintCharacter GAME_AT(800D2DE0)
inline constexpr u32 kGpuPrintCharacter = GAME_ENTRY(kGpuPrintCharacter);
#define GAME_ENTRY_kGpuPrintString GAME_AT(800D2E00)
inline constexpr u32 kGpuPrintString = GAME_ENTRY(kGpuPrintString);
#define GAME_ENTRY_kGpuPrintTail GAME_AT(800D2E20)
inline constexpr u32 kGpuPrintTail = GAME_ENTRY(kGpuPrintTail);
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
#define GAME_ENTRY_kGpuDumpTexturePage GAME_AT(800D2FF4)
inline constexpr u32 kGpuDumpTexturePage = GAME_ENTRY(kGpuDumpTexturePage);
#define GAME_ENTRY_kGpuDumpClut GAME_AT(800D30C4)
inline constexpr u32 kGpuDumpClut = GAME_ENTRY(kGpuDumpClut);
#define GAME_ENTRY_kGpuDumpDrawEnv GAME_AT(800D3594)
inline constexpr u32 kGpuDumpDrawEnv = GAME_ENTRY(kGpuDumpDrawEnv);
#define GAME_ENTRY_kGpuDumpDispEnv GAME_AT(800D3714)
inline constexpr u32 kGpuDumpDispEnv = GAME_ENTRY(kGpuDumpDispEnv);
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

// ---- Routines of the library's neighbours it calls (their own headers name them) ----
inline constexpr u32 kGpuDmaChannel = 2;

} // namespace game
