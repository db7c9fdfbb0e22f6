#pragma once
// Writing rendered frames as the files the game reads, and the tool's
// command line.
//
//   encodeWave   RIFF WAVE: "RIFF" size "WAVE", a 16-byte "fmt " chunk
//                (PCM, channels, rate, byte rate, block align, 16 bits)
//                and one "data" chunk; little-endian, written byte by byte
//   encodeOgg    Ogg Vorbis through libvorbis's encoder at the
//                description's quality; the stream serial number comes from
//                the seed, so the same frames give the same bytes
//
//   sndGen <description> <output>
//                renders the description and writes <output>: ".wav" as
//                RIFF WAVE, ".ogg" as Ogg Vorbis. The file is written under
//                a temporary name and renamed, so a failed run leaves any
//                earlier output as it was. Exit code 0 on success.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sndGen/sndSynth.h"

std::vector<uint8_t> encodeWave(const SndFrames& frames);
bool                 encodeOgg(const SndFrames& frames, double quality, uint32_t serial,
                               std::vector<uint8_t>& out, std::string& error);

// Renders the description text into the bytes of a file of the given kind
// ("wav" or "ogg"); false with a message on a fault.
bool generateSoundFile(const std::string& descriptionText, const std::string& kind,
                       std::vector<uint8_t>& out, std::string& error);

int runSndGenTool(int argc, char** argv, FILE* out, FILE* err);
