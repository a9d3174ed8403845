#pragma once

#include <cstdint>

// Decoder for the low-complexity subband codec (SBC) of Bluetooth A2DP.
// One process-wide decoder state: frames of one stream are decoded
// in order, from one thread. Integer arithmetic only; nothing is allocated.

// Result codes of SBC_Decode.
enum SbcDecodeError {
    SBC_ERROR_LENGTH = -1,   // fewer bytes than the frame needs
    SBC_ERROR_PCM_SIZE = -2, // output buffer too small; *pcmLength = samples needed
    SBC_ERROR_SYNC = -3,     // first byte is not 0x9C
    SBC_ERROR_CRC = -4,      // header check failed
};

// Clears the header fields, scale factors, bit counts, samples and the synthesis
// history of both channels.
void SBC_Init_Decoder();

// Decodes one frame. length: bytes available at frame; *pcmLength: size of pcm in
// bytes on entry, PCM bytes written on success. Returns the frame bytes consumed
// (up to the last byte a bit was read from) or a negative SbcDecodeError. Nothing
// is written to pcm, and the filter history is not touched, unless it succeeds.
// Two channels are interleaved left, right within each block.
int SBC_Decode(const uint8_t *frame, int length, int16_t *pcm, int *pcmLength);
