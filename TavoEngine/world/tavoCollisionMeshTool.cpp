/*
 * Builds a ".col" file from a line-based text description. colMeshFromText cuts the text into
 * lines, splitLine cuts each line into words, and CDescriptionParser applies them one by one to a
 * CColFile. The parser remembers which kind of section is open, so line order matters:
 * neighbouring "v" or "f" lines gather in one section. runColMeshTool then encodes the result,
 * decodes the bytes again and merges them, and writes the output only if all of that succeeds. The
 * first error stops the run.
 */
#include "TavoEngine/world/tavoCollisionMeshTool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoPackTool.h"

namespace {

// Splits a line at blanks; double quotes group (and are dropped); '#'
// outside quotes ends the line. False on an unclosed quote.
bool splitLine(const std::string& line, std::vector<std::string>& tokens) {
    // A blank or comment line leaves the list empty, and the caller skips it.
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            // Empty quotes still give a token, so an empty name can be written as "". A quote also
            // ends the word before it: a"b c"d gives a, b c and d.
            tokens.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' &&
                   line[j] != '#' && line[j] != '"')
                ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

bool parseFloat(const std::string& text, float& out) {
    // strtof reads nothing from empty text and leaves end on the terminating zero, so the test
    // below would accept it as 0.
    if (text.empty())
        return false;
    // strtof sets errno on a range error but does not reset it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    // "1e50" fails through errno and "1.5x" through the leftover x. "inf" and "nan" parse without
    // error and are stopped by the exponent bits.
    return errno == 0 && end != nullptr && *end == '\0' &&
           (floatBits(out) & 0x7F800000u) != 0x7F800000u;
}

bool parseIndex(const std::string& text, uint16_t& out) {
    // Five digits reach 99999 at most, so strtol cannot overflow. Leading zeros count towards the
    // limit: "00012" passes, "000012" does not.
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}

// Applies one directive per call to a CColFile it only refers to, which must outlive the parser.
// Missing objects and sub-meshes are created on demand, so a description may consist of "v" and
// "f" lines alone.
class CDescriptionParser {
public:
    explicit CDescriptionParser(CColFile& file) : file_(file) {}

    bool Line(const std::vector<std::string>& t, std::string& error) {
        // Needs at least one token; the caller does not pass empty lines.
        const std::string& d = t[0];
        const size_t args = t.size() - 1;
        if (d == "header") {
            if (args != 1) return Fail(error, "header takes one text");
            file_.header = t[1];
            return true;
        }
        if (d == "object") {
            if (args < 1 || args > 2) return Fail(error, "object takes a name and an optional text");
            file_.objects.push_back(CColObject{t[1], args == 2 ? t[2] : std::string(), {}});
            run_ = kNone;
            return true;
        }
        if (d == "mesh") {
            if (args != 0) return Fail(error, "mesh takes nothing");
            if (file_.objects.empty())
                file_.objects.push_back(CColObject{"mesh", "", {}});
            // Adds a sub-mesh even if the current one is empty. Vertex indices in the lines that
            // follow start again from 0.
            file_.objects.back().subMeshes.emplace_back();
            run_ = kNone;
            return true;
        }
        if (d == "break") {
            if (args != 0) return Fail(error, "break takes nothing");
            // Ends the section but not the sub-mesh. After two "v" lines, a break and another "v",
            // there are two VERTS sections, yet the last vertex still has index 2.
            run_ = kNone;
            return true;
        }
        if (d == "v") {
            Vec3 v;
            if (args != 3 || !parseFloat(t[1], v.x) || !parseFloat(t[2], v.y) || !parseFloat(t[3], v.z))
                return Fail(error, "v takes three finite numbers");
            Section(kVerts, "VERTS").vertices.push_back(v);
            return true;
        }
        if (d == "f") {
            uint16_t a, b, c;
            if (args != 3 || !parseIndex(t[1], a) || !parseIndex(t[2], b) || !parseIndex(t[3], c))
                return Fail(error, "f takes three vertex indices from 0 to 65535");
            // All three indices are parsed before this point, so a bad line opens no section and
            // adds no partial triangle.
            std::vector<uint16_t>& indices = Section(kFaces, "FACES").indices;
            indices.push_back(a);
            indices.push_back(b);
            indices.push_back(c);
            return true;
        }
        if (d == "bsphere" || d == "obs") {
            const size_t n = d == "bsphere" ? 1 : 4;
            if (args != n)
                return Fail(error, n == 1 ? "bsphere takes one number" : "obs takes four numbers");
            CColSection s;
            s.tag = n == 1 ? "BSPHERE" : "OBS";
            for (size_t i = 0; i < n; ++i) {
                float f;
                if (!parseFloat(t[i + 1], f))
                    return Fail(error, "not a finite number: " + t[i + 1]);
                // The number is stored as its float bit pattern: 1 becomes 0x3F800000.
                s.values[i] = floatBits(f);
            }
            AddSection(std::move(s));
            return true;
        }
        if (d == "tag") {
            if (args != 1) return Fail(error, "tag takes one text");
            // The reader expects a payload after four of these names and ends the sub-mesh at the
            // fifth. The comparison is case-sensitive, so "verts" is accepted as a plain tag.
            if (t[1] == "END" || t[1] == "VERTS" || t[1] == "FACES" || t[1] == "BSPHERE" || t[1] == "OBS")
                return Fail(error, "tag " + t[1] + " is a section with a payload or the end");
            CColSection s;
            s.tag = t[1];
            AddSection(std::move(s));
            return true;
        }
        return Fail(error, "unknown directive " + d);
    }

private:
    enum Run { kNone, kVerts, kFaces };

    CColSubMesh& SubMesh() {
        if (file_.objects.empty())
            file_.objects.push_back(CColObject{"mesh", "", {}});
        CColObject& object = file_.objects.back();
        if (object.subMeshes.empty())
            object.subMeshes.emplace_back();
        return object.subMeshes.back();
    }
    void AddSection(CColSection&& s) {
        SubMesh().sections.push_back(std::move(s));
        // Without this reset a later "v" or "f" could take this section for its open run and put
        // its data into it.
        run_ = kNone;
    }
    // The open section of the run, or a new one.
    CColSection& Section(Run run, const char* tag) {
        CColSubMesh& sub = SubMesh();
        // While run_ matches, the last section is the open one, because adding any other section
        // or starting a sub-mesh resets or changes run_. The lines v, v, f, v give VERTS with 2
        // vertices, FACES with 1 triangle and VERTS with 1 vertex.
        if (run_ != run || sub.sections.empty()) {
            CColSection s;
            s.tag = tag;
            sub.sections.push_back(std::move(s));
            run_ = run;
        }
        return sub.sections.back();
    }
    static bool Fail(std::string& error, const std::string& text) {
        error = text;
        return false;
    }

    CColFile& file_;
    Run       run_ = kNone;
};

}  // namespace

bool colMeshFromText(const std::string& text, CColFile& out, std::string& error) {
    // Moved to out only after the last line, so a failed description leaves the caller's file
    // unchanged.
    CColFile file;
    CDescriptionParser parser(file);
    std::vector<std::string> tokens;
    size_t start = 0;
    int lineNumber = 0;
    // At start == text.size() one last empty line is handled, which is harmless; start then
    // becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        std::string why;
        if (!splitLine(line, tokens))
            why = "unclosed quote";
        else if (!tokens.empty())
            parser.Line(tokens, why);           // false leaves the reason in why
        // An empty reason means success, so each failure has to supply some text.
        if (!why.empty()) {
            formatToString(error, "line %d: %s", lineNumber, why.c_str());
            return false;
        }
    }
    out = std::move(file);
    return true;
}

int runColMeshTool(int argc, const char* const* argv, FILE* out, FILE* err) {
    // The program name and two paths. Wrong usage returns 2, any later failure 1 and success 0.
    if (argc != 3) {
        std::fprintf(err, "usage: colmeshWrite <description.txt> <out.col>\n");
        return 2;
    }
    const char* inPath = argv[1];
    const char* outPath = argv[2];
    std::vector<uint8_t> input;
    if (!readDiskFile(inPath, input)) {
        std::fprintf(err, "colmeshWrite: cannot read %s\n", inPath);
        return 1;
    }
    CColFile file;
    std::string error;
    if (!colMeshFromText(std::string(input.begin(), input.end()), file, error)) {
        std::fprintf(err, "colmeshWrite: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    // Written only when it reads back: the same rules the game applies.
    std::vector<uint8_t> bytes;
    CColFile check;
    CollisionMeshData merged;
    // The merge finds what encoding does not check, such as "f 0 1 9" with only three vertices. It
    // uses a scale of 1, so overflow under a larger scale shows up only when the mesh is loaded.
    if (!encodeCollisionMesh(file, bytes, error) ||
        !decodeCollisionMesh(bytes.data(), bytes.size(), check, error) ||
        !mergeCollisionMesh(check, {1.0f, 1.0f, 1.0f}, merged, error)) {
        std::fprintf(err, "colmeshWrite: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    if (!writeDiskFileAtomic(outPath, bytes)) {
        std::fprintf(err, "colmeshWrite: cannot write %s\n", outPath);
        return 1;
    }
    // Vertices and triangles are counted from the merged block, so they are totals over all
    // sub-meshes.
    std::fprintf(out, "%s: %zu objects, %zu vertices, %zu triangles\n", outPath, file.objects.size(),
                 merged.vertices.size(), merged.indices.size() / 3);
    return 0;
}
