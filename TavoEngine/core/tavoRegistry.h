#pragma once
// Registry values and the text clipboard.
//
// The program keeps a few values of the current user between runs under the
// key "Software\OstrelGames": the program path ("Exe"), the window rectangle
// ("winpos", 16 bytes: left, top, right, bottom as 32-bit integers), the
// persisted settings symbols (string values named after the symbols) and
// the log-in's values ("auth", "email"). They live in the settings store
// (platform/tavoKeyValueStore.h); this is the engine's narrow door to it.
//
//   registryWrite   length > 0 writes a binary value of length bytes,
//                   length 0 a string value of the text
//   registryRead    copies the value into the buffer (at most size bytes):
//                   bytes read minus 1 (a string's length), or 0 when the
//                   value is missing, empty or does not fit the buffer;
//                   buffer[0] is always set to NUL first and a string
//                   read is always terminated
//
// A caller treats 0 as "not there". Every operation fails silently: a value
// that cannot be written is lost, which is the most the caller can do about
// it anyway (the store reports the cause).
//
// The clipboard here is the program's own text clipboard: the platform
// window layer hands it to the desktop when there is one. `clipboardGetText`
// gives at most the first 256 bytes.
//
// Main thread only, except that the store itself is safe from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kRegistryKey = "Software\\OstrelGames";

void registryWrite(const char* keyPath, const char* valueName, const void* data, uint32_t length);
int  registryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size);

// String values only: false when missing or of another type.
bool registryReadString(const char* keyPath, const char* valueName, std::string& out);

// 32-bit integer values (DWORD); the read answers false when the value is
// missing or of another type.
void registryWriteDword(const char* keyPath, const char* valueName, uint32_t value);
bool registryReadDword(const char* keyPath, const char* valueName, uint32_t& out);

void clipboardSetText(const char* text, size_t length);
bool clipboardGetText(std::string& out);

// "%d" of the value.
void stringFromInt(std::string& out, int value);
