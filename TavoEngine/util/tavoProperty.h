#pragma once
// Property descriptors and property files.
//
// Engine objects, the engine settings and several game classes expose named,
// typed settings that text files can set. Each one is a `CPropertyDesc`: a
// type code, the address of the variable it is bound to (owned by the
// object, never by the descriptor), the exact name hash of its name and an
// optional listener told after each whole-value set. An owner lists its
// descriptors in a property table and maps each name to its index with a
// `CKeywordTable` (folding hash, so names ignore the case of A-Z):
//
//     table.clear(); keywords = CKeywordTable();
//     propertyAdd(table, keywords, kPropFloat, &fov, "Gfx_FOV");
//     ...
//     loadPropertyFile("data/gameScripts/config.txt", table, 2, keywords);
//     destroyPropertyTable(table);
//
// Tables built only for one load are destroyed after it; the bound
// variables keep their values. A descriptor owns its listener (a
// `std::unique_ptr`), so a table is movable, not copyable, and dropping it
// frees every listener.
//
// Type codes (the bound variable's C++ type in brackets):
//    0, 1  int32_t       C atoi, saturating at the int range
//    2     float         C atof
//    3     std::string   the text
//    4     uint32_t      nameHash of the text, 0 for ""
//    5     uint32_t      nameHashNoCase of the text, 0 for ""
//    6     Vec3          vec3FromTextZeroed
//    7     Color         colorFromText (tavoColor.h)
//    8     bool          true when the text begins with 't', 'T' or '1'
//    9-14  std::vector of std::string / uint32_t (nameHash) / Vec3 /
//          Color / float / int32_t: a set empties the list and appends the
//          value, an append adds one more
//    15    int32_t       padButtonFromName (tavoPadButtons.h), 0 for no button
//    16    int32_t       ticks: atof of the text times 60, truncated toward
//                        zero and held inside the int range (0.5 -> 30,
//                        0.99 -> 59)
//    17    custom        the listener's ParseText does the work
// Appending to a type that is not a list does nothing. A code above 17
// does nothing at all. After every set (not after an append) the listener's
// OnChanged runs.
//
// Property files: lines of name, '=' and value, read with the script reader
// (`CScriptFile`) with ',' and '=' separating tokens and "//" comments
// dropped. Per line with more than one token:
//   - "#include NAME": the file NAME beside the current file (the current
//     path cut after its last '/' or '\', then "/" + NAME) is loaded into the
//     same table. Includes nest at most kPropertyIncludeDepthMax deep, and
//     one load reads at most kPropertyLoadFilesMax files in all (a file that
//     includes itself twice would otherwise read 2^16 files); an include
//     past either bound is reported and skipped.
//   - "if WORD {": the lines up to the first line whose last token begins
//     with '}' are taken when WORD passes the platform test (every word
//     except "android", ignoring case) and skipped otherwise. An "if" inside
//     a skipped block opens nothing, so the first closing line ends the
//     outer block. A block still open at the end of the file ends the load.
//   - otherwise the first token names a property: the second token sets it,
//     each further token is appended, and its loaded flag is set. So
//     "Edit_ScaleScalar = 1.0, 1.0, 0.1" sets a vector to 1.0 throughout
//     (three tokens); a vector is given whole as one quoted token.
// Lines that cannot be used (unknown names, a name without a value, an
// include too deep or missing, an unclosed block) are reported to the
// console debug log (tavoConsoleLog.h) and skipped; nothing in a property
// file is ever fatal. `loadPropertyFile` is false only when the file itself
// cannot be opened, and then nothing is changed.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoMath.h"

class CPropertyDesc;

enum EPropertyType : int32_t {
    kPropInt        = 0,    // int32_t
    kPropInt32      = 1,    // int32_t, read like kPropInt
    kPropFloat      = 2,    // float
    kPropString     = 3,    // std::string
    kPropHash       = 4,    // uint32_t, exact name hash
    kPropHashNoCase = 5,    // uint32_t, folding name hash
    kPropVec3       = 6,    // Vec3
    kPropColor      = 7,    // Color
    kPropBool       = 8,    // bool
    kPropStringList = 9,    // std::vector<std::string>
    kPropHashList   = 10,   // std::vector<uint32_t>, exact name hashes
    kPropVec3List   = 11,   // std::vector<Vec3>
    kPropColorList  = 12,   // std::vector<Color>
    kPropFloatList  = 13,   // std::vector<float>
    kPropIntList    = 14,   // std::vector<int32_t>
    kPropPadButton  = 15,   // int32_t, pad button number
    kPropTicks      = 16,   // int32_t, seconds in the file, ticks in memory
    kPropCustom     = 17,   // the listener's ParseText
    kPropTypeCount  = 18,
};

// Resource-kind hint, for tools that list properties.
enum EPropertyHint : int32_t {
    kPropHintNone     = 0,
    kPropHintModel    = 1,   // names a model file
    kPropHintMaterial = 3,   // names a material file
};

// Flag word bits, for tools that list properties.
constexpr uint32_t kPropFlagSetting = 1u << 1;   // an engine setting

constexpr int    kPropertyIncludeDepthMax = 16;     // files open at once through "#include"
constexpr int    kPropertyLoadFilesMax    = 256;    // files one load reads, the first included
constexpr double kPropertyTicksPerSecond  = 60.0;

// Told about changes of one property. Concrete listeners hold a pointer to
// their owner and call one of its methods (a light re-applies its colours,
// a world object reloads its model).
class CPropertyListener {
public:
    virtual             ~CPropertyListener() = default;
    virtual void        OnChanged(CPropertyDesc& desc);                       // after each whole-value set; base: nothing
    virtual void        ValueText(std::string& out) const;                    // base: "NA"
    virtual void        ParseText(CPropertyDesc& desc, const char* text);     // custom properties; base: nothing
};

// A listener calling a method of its owner on every change.
template <class T>
class CPropertyMethodListener : public CPropertyListener {
public:
    using Method = void (T::*)();
                        CPropertyMethodListener(T* owner, Method method) : owner_(owner), method_(method) {}
    void                OnChanged(CPropertyDesc&) override   { (owner_->*method_)(); }

private:
    T*                  owner_;
    Method              method_;
};

class CPropertyDesc {
public:
    // The record, in this order.
    int32_t             type        = kPropInt;
    void*               variable    = nullptr;      // not owned
    uint32_t            nameHash    = 0;            // exact nameHash of the name
    std::unique_ptr<CPropertyListener> listener;    // owned; may be null
    int32_t             hint        = kPropHintNone;
    uint32_t            flags       = 0;
    const char*         description = nullptr;      // static text for tools, or null
    const char*         defaultText = nullptr;      // static text for tools, or null
    bool                loaded      = false;        // a file line set this property

                        CPropertyDesc() = default;
    // Takes ownership of listener. A null name hashes to 0.
                        CPropertyDesc(int32_t type, void* variable, const char* name,
                                      CPropertyListener* listener = nullptr,
                                      int32_t hint = kPropHintNone, uint32_t flags = 0);
                        CPropertyDesc(CPropertyDesc&&) noexcept = default;
    CPropertyDesc&      operator=(CPropertyDesc&&) noexcept = default;
                        CPropertyDesc(const CPropertyDesc&) = delete;
    CPropertyDesc&      operator=(const CPropertyDesc&) = delete;

    void                SetOnChange(CPropertyListener* l)    { listener.reset(l); }   // takes ownership
    void                SetFlags(int32_t resourceHint)       { hint = resourceHint; }
    CPropertyListener*  Listener() const                     { return listener.get(); }

    // The bound variable as its type (the caller knows the type).
    template <class T> T& As() const                         { return *static_cast<T*>(variable); }
};

using CPropertyTable = std::vector<CPropertyDesc>;

// The registration step: adds (name, index) to the keyword table, then
// appends the descriptor, so the keyword value is the descriptor's index.
// Returns the new descriptor (valid until the table grows again).
CPropertyDesc&  propertyAdd(CPropertyTable& table, CKeywordTable& keywords, int32_t type,
                            void* variable, const char* name, CPropertyListener* listener = nullptr);

void            propertySetFromText(CPropertyDesc& desc, const char* text);    // null text reads as ""
void            propertyAppendText(CPropertyDesc& desc, const char* text);

// False when the file cannot be opened (nothing changed); true otherwise.
// The file flags go to `fileOpen`.
bool            loadPropertyFile(const char* path, CPropertyTable& table, int fileFlags,
                                 const CKeywordTable& keywords);

// Frees every listener and the table's storage.
void            destroyPropertyTable(CPropertyTable& table);

// The platform test of "if" blocks: every word but "android" (any case).
bool            propertyPlatformAccepts(const char* word);
