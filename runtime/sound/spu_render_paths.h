// Which code renders the voices: the portable voice-by-voice passes, or, on processors
// with AVX2, eight voices at a time. Both give the same frames, state, events and shadow
// tap; the tests use this to compare them, and nothing else calls it.
#pragma once

bool spu_vector_voices_available();
// Chooses the vector path when on and available; returns whether it is now in use.
bool spu_use_vector_voices(bool on);
