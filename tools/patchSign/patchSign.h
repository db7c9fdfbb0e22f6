#pragma once
// The patch signing tool: Ed25519 keys and detached signatures of the
// version answers and patches the patcher downloads
// (TavoEngine/core/tavoSignature.h gives the form).
//
//   patchsign keygen <private.pem> <public.pem>
//       makes a key pair; the private key file is written with mode 0600
//   patchsign sign <private.pem> <file>...
//       writes "<file>.sig" beside each file
//   patchsign verify <public.pem> <file>
//       checks "<file>.sig"; exit code 0 when it matches
//
// The overlay tool puts the archive a program installs from behind the
// program's ELF image (selfPatcher.h `patchUnpackOverlay` reads it):
//
//   appendoverlay <program> <archive.tar> <output>
//       writes the program's bytes, then the archive's, to <output>
//       (through a temporary and a rename), executable by its owner
//
// Every file is written through "<name>.temp", made afresh (a file or link
// already of that name is left alone and ends the run with a message), and
// renamed over the name once whole.
//
// On success each prints one line on the output stream naming what it
// wrote. Exit codes: 0 success, 1 failure (message on the error stream),
// 2 usage. The private key never leaves the machine that signs: the game is given
// only the public key ("Net_PatchKey").
//
// No state; any thread.

#include <cstdio>
#include <string>

// Writes the key pair (the private key owner-only).
bool patchSignMakeKeys(const std::string& privatePath, const std::string& publicPath, std::string& error);
// Writes "<file>.sig" with the private key of the file named.
bool patchSignFile(const std::string& privatePath, const std::string& file, std::string& error);

int runPatchSign(int argc, const char* const* argv, FILE* out, FILE* err);

bool appendOverlay(const std::string& program, const std::string& archive, const std::string& output,
                   std::string& error);
int  runAppendOverlay(int argc, const char* const* argv, FILE* out, FILE* err);
