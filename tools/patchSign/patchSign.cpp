/*
 * Makes key pairs, signs and checks files, and joins an archive onto a program, each behind a
 * command-line entry that turns the result into an exit code. The `run...` functions check the
 * arguments, call the working functions, then print the error text or one line of success.
 * Cryptography is left to the `signature...` functions and writing to the `os...` helpers. A file
 * must be signed before it can be verified, since both steps derive the signature's path by adding
 * the same suffix to the file's name.
 */
#include "tools/patchSign/patchSign.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TavoEngine/core/tavoSignature.h"
#include "TavoEngine/platform/tavoOsFiles.h"

namespace {

// Reads in binary mode because it serves program and archive bytes as well as PEM text. An empty
// file counts as read and gives an empty string.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}


int usage(FILE* err) {
    std::fprintf(err,
                 "usage: patchsign keygen <private.pem> <public.pem>\n"
                 "       patchsign sign <private.pem> <file>...\n"
                 "       patchsign verify <public.pem> <file>\n");
    return 2;
}

}  // namespace

bool patchSignMakeKeys(const std::string& privatePath, const std::string& publicPath, std::string& error) {
    std::string privatePem;
    std::string publicPem;
    if (!signatureMakeKeyPair(privatePem, publicPem, error))
        return false;
    // The private key goes first, so when this write fails no public file is made for a key that
    // was not kept.
    const bool ok = osWriteOwnerOnlyFile(privatePath.c_str(), privatePem.data(), privatePem.size(), error);
    std::fill(privatePem.begin(), privatePem.end(), '\0');
    if (!ok)
        return false;
    return osWriteFileThroughTemp(publicPath.c_str(), publicPem.data(), publicPem.size(), error);
}

bool patchSignFile(const std::string& privatePath, const std::string& file, std::string& error) {
    std::string privatePem;
    if (!readText(privatePath, privatePem)) {
        error = "cannot read " + privatePath;
        return false;
    }
    std::vector<uint8_t> signature;
    const bool signedOk = signatureSignFile(privatePem, file.c_str(), signature, error);
    std::fill(privatePem.begin(), privatePem.end(), '\0');
    if (!signedOk)
        return false;
    const std::string sigPath = file + kSignatureSuffix;
    return osWriteFileThroughTemp(sigPath.c_str(), signature.data(), signature.size(), error);
}

int runPatchSign(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 4)
        return usage(err);
    const std::string verb = argv[1];
    std::string error;
    if (verb == "keygen" && argc == 4) {
        if (!patchSignMakeKeys(argv[2], argv[3], error)) {
            std::fprintf(err, "patchsign: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(out, "patchsign: %s (private key, owner only) and %s (public key)\n", argv[2], argv[3]);
        return 0;
    }
    if (verb == "sign") {
        std::string written;
        // The first failure ends the run. Signatures already written for earlier files stay in
        // place, though the success line naming them is not printed.
        for (int i = 3; i < argc; ++i) {
            if (!patchSignFile(argv[2], argv[i], error)) {
                std::fprintf(err, "patchsign: %s: %s\n", argv[i], error.c_str());
                return 1;
            }
            written += std::string(i > 3 ? ", " : "") + argv[i] + kSignatureSuffix;
        }
        std::fprintf(out, "patchsign: %s\n", written.c_str());
        return 0;
    }
    if (verb == "verify" && argc == 4) {
        std::string publicPem;
        if (!readText(argv[2], publicPem)) {
            std::fprintf(err, "patchsign: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::string sigPath = std::string(argv[3]) + kSignatureSuffix;
        if (!signatureVerifyFile(publicPem, argv[3], sigPath.c_str(), error)) {
            std::fprintf(err, "patchsign: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        std::fprintf(out, "%s: signature good\n", argv[3]);
        return 0;
    }
    // Reached by an unknown verb, and by `keygen` or `verify` with too many arguments, such as
    // `keygen` with three paths.
    return usage(err);
}

bool appendOverlay(const std::string& program, const std::string& archive, const std::string& output,
                   std::string& error) {
    std::string programBytes;
    std::string archiveBytes;
    if (!readText(program, programBytes) || !readText(archive, archiveBytes)) {
        error = "cannot read " + (programBytes.empty() ? program : archive);
        return false;
    }
    // With the program first, its bytes keep their offsets, and the archive begins at an offset
    // equal to the program's size.
    const std::string whole = programBytes + archiveBytes;
    if (!osWriteFileThroughTemp(output.c_str(), whole.data(), whole.size(), error))
        return false;
    // `add` sets the owner's read, write and execute bits and leaves the other permission bits as
    // they are.
    std::filesystem::permissions(output, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return true;
}

int runAppendOverlay(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc != 4) {
        std::fprintf(err, "usage: appendoverlay <program> <archive.tar> <output>\n");
        return 2;
    }
    std::string error;
    if (!appendOverlay(argv[1], argv[2], argv[3], error)) {
        std::fprintf(err, "appendoverlay: %s\n", error.c_str());
        return 1;
    }
    // The overload taking an error code does not throw. The output is already written here, so a
    // failed size query changes only the printed number, not the exit code.
    std::error_code ignored;
    std::fprintf(out, "appendoverlay: %s (%ju bytes)\n", argv[3],
                 static_cast<uintmax_t>(std::filesystem::file_size(argv[3], ignored)));
    return 0;
}
