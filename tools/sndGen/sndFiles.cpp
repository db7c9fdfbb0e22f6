/*
 * Turns a sound description into the bytes of a WAV or Ogg Vorbis file and puts them on disk. The
 * tool's entry reads the text, and the output's extension picks the encoder; parsing, rendering
 * and encoding then run wholly in memory before a file is opened for writing. Both encoders read
 * the same interleaved 16-bit frames. The bytes go to a side file that is renamed over the target
 * as the last step, so an earlier fault leaves the target untouched.
 */
#include "tools/sndGen/sndFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Shifts rather than a memory copy keep the low byte first on any host: 0x1234 goes out as 34 12.
// Bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// The page points into buffers the ogg stream owns and reuses, so its bytes are copied before the
// next call on the stream.
void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Gives the extension in lower case, so "a/Beep.WAV" yields "wav". A dot before the last slash
// belongs to a folder: "out.d/beep" yields "", which generateSoundFile refuses.
std::string extensionOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

}  // namespace

std::vector<uint8_t> encodeWave(const SndFrames& f) {
    const uint32_t blockAlign = static_cast<uint32_t>(f.channels) * 2u;
    const uint32_t dataSize = static_cast<uint32_t>(f.values.size()) * 2u;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. One mono
    // second at 22050 has 44100 data bytes, so 44136 is written.
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                                   // PCM
    put16(out, static_cast<uint32_t>(f.channels));
    put32(out, static_cast<uint32_t>(f.rate));
    put32(out, static_cast<uint32_t>(f.rate) * blockAlign);
    put16(out, blockAlign);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataSize);
    for (int16_t v : f.values)
        put16(out, static_cast<uint16_t>(v));
    return out;
}

bool encodeOgg(const SndFrames& f, double quality, uint32_t serial, std::vector<uint8_t>& out,
               std::string& error) {
    if (f.channels < 1 || f.channels > 2) {
        error = "Ogg Vorbis output takes 1 or 2 channels";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, f.channels, f.rate, static_cast<float>(quality)) != 0) {
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refused the rate or quality";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The mask clears the top bit, so the serial fits a non-negative int.
    ogg_stream_init(&stream, static_cast<int>(serial & 0x7FFFFFFFu));

    out.clear();
    ogg_packet identification, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing forces the three header packets out at once, so the audio packets start on a fresh
    // page as the Vorbis format demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    constexpr int kChunk = 1024;
    int done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass finds none left and ends the
        // stream.
        const int n = std::min(kChunk, f.frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            // The encoder wants one float array per channel, so the interleaved samples are split
            // here and scaled into -1 to just below 1.
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < f.channels; ++c)
                    buffer[c][i] = f.values[static_cast<size_t>(done + i) * f.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);      // end of the stream
        }
        // The encoder holds frames back until a block is full, so one chunk may yield no block or
        // several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // Once the end is declared no more input can come, so if no page carried the end mark,
        // what remains is flushed and the loop is stopped here.
        if (n <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage(out, page);
            ended = true;
        }
    }

    // The encoder state refers to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

bool generateSoundFile(const std::string& text, const std::string& kind, std::vector<uint8_t>& out,
                       std::string& error) {
    SndDescription description;
    if (!parseSndDescription(text, description, error)) return false;
    const SndFrames frames = renderSnd(description);
    if (kind == "wav") {
        out = encodeWave(frames);
        return true;
    }
    // The product wraps at 32 bits; seed 0 gives serial 1.
    if (kind == "ogg") return encodeOgg(frames, description.quality, description.seed * 2654435761u + 1u, out, error);
    error = "the output must end in .wav or .ogg";
    return false;
}

int runSndGenTool(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 3) {
        std::fprintf(err, "usage: sndGen <description> <output.wav|output.ogg>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(err, "sndGen: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!generateSoundFile(text, extensionOf(output), bytes, error)) {
        std::fprintf(err, "sndGen: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    // The side file lies in the output's own folder, so the rename stays within one file system.
    const std::string temporary = output + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(err, "sndGen: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing is checked apart from writing: buffered bytes may fail to reach a full disk until
    // then, and the file must be closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(err, "sndGen: cannot write %s\n", output.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "sndGen: %s (%zu bytes)\n", output.c_str(), bytes.size());
    return 0;
}
