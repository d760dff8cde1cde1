/*
 * Forwards the runtime's audio calls to SDL2, translating the open request and the format the
 * device granted. A newly opened device is paused until resumed. With a callback SDL pulls the
 * samples from its own thread; without one the queue calls feed it.
 */
#include "runtime/sound_host/psx_sdl_audio.h"

#include <SDL.h>

#include "runtime/platform/log.h"
#include "runtime/platform/psx_types.h"

i32 g_audio_freq = 44100;
i32 g_audio_host_rate = 44100;

u32 psx_sdl_audio_open(const PsxAudioRequest* requested, PsxAudioObtained* obtained)
{
    if (!requested)
        return 0;
    SDL_AudioSpec want{};
    want.freq = requested->frequency;
    want.format = requested->format;
    want.channels = requested->channels;
    want.samples = requested->samples;
    want.callback = requested->callback;
    want.userdata = requested->userdata;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; for format, channels and buffer size SDL converts
    // where the hardware disagrees.
    const int allowed = requested->allow_frequency_change ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
    if (device == 0) {
        PSX_LOG_ERROR_ONCE("audio device could not be opened (%s); running without sound", SDL_GetError());
        return 0;
    }
    if (obtained) {
        *obtained = PsxAudioObtained{};
        obtained->frequency = have.freq;
        obtained->format = have.format;
        obtained->channels = have.channels;
        obtained->samples = have.samples;
    }
    return device;
}

int psx_sdl_audio_resume(u32 device)
{
    // A second argument of 0 means unpause.
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

void psx_sdl_audio_close(u32 device)
{
    SDL_CloseAudioDevice(device);
}

void psx_sdl_audio_clear(u32 device)
{
    SDL_ClearQueuedAudio(device);
}

u32 psx_sdl_audio_queued_size(u32 device)
{
    return SDL_GetQueuedAudioSize(device);
}

void psx_sdl_audio_queue(u32 device, const void* data, u32 bytes)
{
    // SDL copies the data, so the caller can reuse its buffer as soon as this returns.
    SDL_QueueAudio(device, data, bytes);
}

void psx_sdl_audio_lock(u32 device)
{
    SDL_LockAudioDevice(device);
}

void psx_sdl_audio_unlock(u32 device)
{
    SDL_UnlockAudioDevice(device);
}
