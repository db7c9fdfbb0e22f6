#include "TavoEngine/util/tavoScriptFile.h"

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"

namespace {

const char     kPassedBufferName[] = "(passed_buffer)";
const uint8_t  kEmptyData[1]       = {0};   // stands for an empty file's contents

}  // namespace

CScriptFile::~CScriptFile() {
    FreeData();
}

void CScriptFile::FreeData() {
    if (ownsData && fileData != nullptr && fileData != kEmptyData)
        release(const_cast<uint8_t*>(fileData));
    fileData = nullptr;
    fileSize = 0;
    fileFlags = 0;
}

bool CScriptFile::Open(const char* path, int flags) {
    FreeData();
    ownsData = true;
    readPos = 0;
    lineNumber = 0;
    fileName = path ? path : "";
    args.SetSource(fileName.c_str(), 0);

    CMemReader reader;
    if (path == nullptr || !fileOpen(path, reader, flags))
        return false;
    const size_t size = reader.Size();
    if (size > static_cast<size_t>(INT32_MAX))   // far beyond any text file; refuse rather than wrap
        return false;
    ownsData = reader.OwnsData();
    uint8_t* data = reader.Detach();
    if (data == nullptr) {
        // A member of no bytes may come back without a block; the file was
        // still found, so it reads as an empty file.
        fileData = kEmptyData;
        ownsData = false;
    } else {
        fileData = data;
    }
    fileSize = static_cast<int>(size);
    fileFlags = flags;
    return true;
}

void CScriptFile::OpenBuffer(const void* bytes, int size) {
    FreeData();
    ownsData = false;
    fileData = bytes ? static_cast<const uint8_t*>(bytes) : kEmptyData;
    fileSize = (bytes && size > 0) ? size : 0;
    readPos = 0;
    lineNumber = 0;
    fileName = kPassedBufferName;
    args.SetSource(fileName.c_str(), 0);
}

bool CScriptFile::NextRawLine() {
    if (fileData == nullptr || readPos >= fileSize)
        return false;

    char line[kLineBufferSize];
    int length = 0;
    while (readPos < fileSize) {
        const char c = static_cast<char>(fileData[readPos]);
        if (c == '\n') {               // the newline ends the line and is consumed
            ++readPos;
            break;
        }
        if (c == '\r') {              // dropped wherever it stands
            ++readPos;
            continue;
        }
        if (length == kLineBufferSize - 1)
            break;                     // cut: the rest is the next line
        ++readPos;
        line[length++] = (c == '\t') ? ' ' : c;
    }
    line[length] = '\0';

    ++lineNumber;
    args.SetSource(fileName.c_str(), lineNumber);
    args.Tokenize(line, static_cast<size_t>(length));
    return true;
}

bool CScriptFile::NextLine() {
    while (NextRawLine()) {
        if (args.tokenCount > 0)
            return true;
    }
    return false;
}

void CScriptFile::Close() {
    FreeData();
    ownsData = true;
    readPos = 0;
    lineNumber = 0;
    fileName.clear();
    args.SetSource(nullptr, 0);
    args.Tokenize("", 0);
}
