/*
 * Implements the typed fields of a record: each turns text into a value, the value into text, and
 * compares itself with text. createField finds the type in a table, takes memory from that type's
 * pool and gives the field a declaration of its own; Clone shares that declaration without owning
 * it. SetFromText and Clear parse or choose a value and hand it to Assign, while ResolveReferences
 * and AddToList change a string's value directly. The element methods do the same work on the
 * entries of earlier as their counterparts do on value. Fields go back to their pool through
 * Release.
 */
#include "TavoEngine/recorddb/tavoFieldTypes.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/platform/tavoPageMemory.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

bool equalsNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The index of the first entry equal to text ignoring case, or -1.
int findInValueMap(const CValueMap* map, const char* text) {
    if (map == nullptr)
        return -1;
    // With duplicate entries the lowest index wins.
    for (size_t i = 0; i < map->size(); ++i) {
        if (equalsNoCase((*map)[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

std::string formatInt(int32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", v);
    return buffer;
}

std::string formatFloat(float v) {
    char buffer[512];   // "%f" of FLT_MAX has 46 characters; keep room
    // Six decimals are kept, so 0.0000001 becomes "0.000000" and does not survive a trip through
    // text.
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(v));
    return buffer;
}

std::string formatVec3(const Vec3& v, bool quoted) {
    char buffer[1600];
    // The quoted form keeps the commas of one vector inside quotation marks. Element texts use it,
    // ToString does not: 1, 2, 3 as an element gives "1.000000, 2.000000, 3.000000" with the marks
    // included.
    std::snprintf(buffer, sizeof buffer, quoted ? "\"%f, %f, %f\"" : "%f, %f, %f",
                  static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
    return buffer;
}

std::string formatVec4(const Vec4& v, bool quoted) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, quoted ? "\"%f, %f, %f, %f\"" : "%f, %f, %f, %f",
                  static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z),
                  static_cast<double>(v.w));
    return buffer;
}

// value - other with 32-bit wrap-around.
int wrapDifference(int32_t value, int32_t other) {
    // The subtraction is done unsigned because signed overflow is undefined. The result is 0
    // exactly when both are equal; 7 against 10 gives -3, and -2147483648 against 1 wraps to
    // 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(other));
}

int compareFloat(float value, const char* text) {
    const float other = textToFloat(text);
    if (value > other)
        return 1;
    // A NaN on either side is neither greater nor equal, so it gives -1.
    return value != other ? -1 : 0;
}

uint32_t parseUint(const char* text) {
    uint32_t value = 0;
    // Hexadecimal is tried first; only text that parseHex32 turns down is read as a plain integer.
    if (parseHex32(text, &value))
        return value;
    return static_cast<uint32_t>(textToInt(text));
}

}  // namespace

// --- Declarations and pools -----------------------------------------------------

CFieldDecl::CFieldDecl(const char* fieldName)
    : name(orEmpty(fieldName)), hash(nameHash(name.c_str())) {}

// Rounds the object size up to a multiple of the alignment, so that every object in a block starts
// aligned if the block does. With an alignment of 16, for example, 40 bytes become 48. No memory
// is taken until the first Take.
CFieldPool::CFieldPool(const char* poolName, size_t objectSize, int blockCount)
    : name_(poolName),
      objectSize_((objectSize + kAllocAlignment - 1) / kAllocAlignment * kAllocAlignment),
      blockCount_(blockCount) {}

// Hands out raw memory from the head of the free list and adds a block when the list is empty. The
// caller constructs the object in it. Nothing here locks, so two threads must not use one pool at
// the same time.
void* CFieldPool::Take() {
    if (freeHead_ == nullptr) {
        char* block = static_cast<char*>(pageMemoryTake(objectSize_ * static_cast<size_t>(blockCount_)));
        if (block == nullptr)
            fatalError("block != nullptr", "tavoFieldTypes", __LINE__, kHelpFiles,
                       "Out of memory growing the field pool %s", name_);
        blocks_.push_back(block);
        // Thread the new objects so that they are handed out in address order.
        for (int i = blockCount_ - 1; i >= 0; --i) {
            // The link lies inside the free object itself, so a pooled object must be at least as
            // large as a FreeNode.
            FreeNode* node = reinterpret_cast<FreeNode*>(block + objectSize_ * static_cast<size_t>(i));
            node->next     = freeHead_;
            freeHead_      = node;
        }
        // The whole block is counted before one object is taken: a first Take from a pool of 512
        // leaves 511.
        freeCount_ += blockCount_;
    }
    FreeNode* node = freeHead_;
    freeHead_      = node->next;
    --freeCount_;
    return node;
}

// Puts the object at the head of the list, so it is the next one handed out. The link overwrites
// its first bytes, so its destructor must have run before. A second Give of the same object would
// loop the list. Blocks are not returned to the system here.
void CFieldPool::Give(void* object) {
    if (object == nullptr)
        return;
    FreeNode* node = static_cast<FreeNode*>(object);
    node->next     = freeHead_;
    freeHead_      = node;
    ++freeCount_;
}

// --- The base field ---------------------------------------------------------------

CBaseType::~CBaseType() {
    // Only the owning field deletes the declaration; fields made by Clone merely point to it.
    if ((flags & kOwnsDecl) != 0)
        delete decl;
}

void        CBaseType::ResolveReferences(const CRecord&) {}
// The base answers 0, which callers read as equal, so a type without its own comparison matches
// every text.
int         CBaseType::CompareText(const char*) const { return 0; }
int         CBaseType::CompareElementText(int, const char*) const { return 0; }
std::string CBaseType::ToString() const { return "[NotSimpleType]"; }
const char* CBaseType::TypeName() const { return "[BaseType]"; }
int         CBaseType::ElementCount() const { return 0; }
std::string CBaseType::ElementToString(int) const { return "unimplemented"; }
void        CBaseType::SetFromText(const char*) {}
void        CBaseType::Clear() {}
void        CBaseType::AddToList(const char*) {}

// Replaces the declaration and says whether this field must delete it. Setting the same pointer
// again only changes the ownership and does not delete what is about to be used.
void CBaseType::SetDecl(CFieldDecl* declaration, bool owned) {
    if ((flags & kOwnsDecl) != 0 && decl != declaration)
        delete decl;
    decl  = declaration;
    flags = owned ? (flags | kOwnsDecl) : (flags & ~static_cast<uint32_t>(kOwnsDecl));
}

const char* CBaseType::Name() const {
    return decl != nullptr ? decl->name.c_str() : "";
}

uint32_t CBaseType::NameHash() const {
    // A field without a declaration has hash 0 and an empty name.
    return decl != nullptr ? decl->hash : 0;
}

bool CBaseType::IsKeyField() const {
    return decl != nullptr && (decl->flags & CFieldDecl::kKeyField) != 0;
}

// Tells whether an assignment follows an earlier one. Outside a template the first call sets
// kAssigned and answers false, later calls answer true. In a template it always answers false and
// leaves the flag alone.
bool CBaseType::BeginAssignment() {
    if (owner != nullptr && owner->isTemplate != 0)
        return false;
    if ((flags & kAssigned) == 0) {
        flags |= kAssigned;
        return false;
    }
    return true;
}

// The clone shares the declaration without the duty to delete it, so the owning field must live at
// least as long as the clone uses it. The clone starts without an owner but keeps the other flags,
// kAssigned among them if it is set.
void CBaseType::CopyBaseTo(CBaseType& clone) const {
    clone.decl  = decl;
    clone.owner = nullptr;
    clone.flags = flags & ~static_cast<uint32_t>(kOwnsDecl);
}

// --- The shared parts of the eight types ---------------------------------------------

#define TAVO_FIELD_TYPE_DEFINE(Class, typeName, poolName, block)                \
    CFieldPool& Class::Pool() {                                                 \
        static CFieldPool pool(poolName, sizeof(Class), block);                 \
        return pool;                                                            \
    }                                                                           \
    Class* Class::Create() {                                                    \
        return new (Pool().Take()) Class();                                     \
    }                                                                           \
    void Class::Release() {                                                     \
        this->~Class();                                                         \
        Pool().Give(this);                                                      \
    }                                                                           \
    CBaseType* Class::Clone() const {                                           \
        Class* clone = Create();                                                \
        CopyBaseTo(*clone);                                                     \
        clone->value   = value;                                                 \
        clone->earlier = earlier;                                               \
        return clone;                                                           \
    }                                                                           \
    const char* Class::TypeName() const {                                       \
        return typeName;                                                        \
    }

// The number is how many objects a pool adds at a time. Create constructs in pool memory, so such
// a field must end with Release, which runs the destructor and gives the memory back; a plain
// delete would hand pool memory to the wrong allocator. Each pool is a static inside its function
// and is made on first use. Clone copies the value and the earlier values along with the base
// part.
TAVO_FIELD_TYPE_DEFINE(CIntType,     "int",     "freelist.PropertyInt",     2048)
TAVO_FIELD_TYPE_DEFINE(CUintType,    "uint",    "freelist.PropertyUInt",    512)
TAVO_FIELD_TYPE_DEFINE(CEnumType,    "enum",    "freelist.PropertyEnum",    512)
TAVO_FIELD_TYPE_DEFINE(CBoolType,    "bool",    "freelist.PropertyBool",    2048)
TAVO_FIELD_TYPE_DEFINE(CFloatType,   "float",   "freelist.PropertyFloat",   2048)
TAVO_FIELD_TYPE_DEFINE(CVector3Type, "vector3", "freelist.PropertyVector3", 2048)
TAVO_FIELD_TYPE_DEFINE(CVector4Type, "vector4", "freelist.PropertyVector4", 512)
TAVO_FIELD_TYPE_DEFINE(CStringType,  "string",  "freelist.PropertyString",  2048)

#undef TAVO_FIELD_TYPE_DEFINE

// --- int -----------------------------------------------------------------------------

int CIntType::CompareText(const char* text) const {
    return wrapDifference(value, textToInt(text));
}

int CIntType::CompareElementText(int index, const char* text) const {
    // An index without an element gives 0, the same answer as an equal one, so a caller who must
    // tell them apart has to check the index first.
    return HasElement(index) ? wrapDifference(earlier[static_cast<size_t>(index)], textToInt(text)) : 0;
}

std::string CIntType::ToString() const { return formatInt(value); }

std::string CIntType::ElementToString(int index) const {
    return HasElement(index) ? formatInt(earlier[static_cast<size_t>(index)]) : std::string();
}

void CIntType::SetFromText(const char* text) { Assign(textToInt(text)); }
void CIntType::Clear() { Assign(0); }

// --- uint ----------------------------------------------------------------------------

int CUintType::CompareText(const char* text) const {
    return wrapDifference(static_cast<int32_t>(value), textToInt(text));
}

int CUintType::CompareElementText(int index, const char* text) const {
    if (!HasElement(index))
        return 0;
    return wrapDifference(static_cast<int32_t>(earlier[static_cast<size_t>(index)]), textToInt(text));
}

// Printed through the signed format: 4294967295 gives "-1", and values up to 2147483647 look the
// same either way.
std::string CUintType::ToString() const { return formatInt(static_cast<int32_t>(value)); }

std::string CUintType::ElementToString(int index) const {
    return HasElement(index) ? formatInt(static_cast<int32_t>(earlier[static_cast<size_t>(index)]))
                             : std::string();
}

void CUintType::SetFromText(const char* text) { Assign(parseUint(text)); }
void CUintType::Clear() { Assign(0); }

// --- enum ----------------------------------------------------------------------------

int32_t CEnumType::ParseIndex(const char* text) const {
    text = orEmpty(text);
    const CValueMap* map = decl != nullptr ? decl->valueMap : nullptr;
    if (map == nullptr)
        return 0;
    const int found = findInValueMap(map, text);
    if (found >= 0)
        return found;
    return isIntText(text) ? textToInt(text) : 0;
}

std::string CEnumType::IndexToString(int32_t index) const {
    const CValueMap* map = decl != nullptr ? decl->valueMap : nullptr;
    if (map == nullptr)
        return "(noValueMap)";
    // A map of 3 entries covers 0 to 2. Testing for a negative index first keeps the cast to
    // size_t from turning it into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= map->size())
        return "(outOfRange)";
    return (*map)[static_cast<size_t>(index)];
}

int CEnumType::CompareText(const char* text) const {
    return wrapDifference(value, ParseIndex(text));
}

int CEnumType::CompareElementText(int index, const char* text) const {
    return HasElement(index) ? wrapDifference(earlier[static_cast<size_t>(index)], ParseIndex(text)) : 0;
}

std::string CEnumType::ToString() const { return IndexToString(value); }

std::string CEnumType::ElementToString(int index) const {
    return HasElement(index) ? IndexToString(earlier[static_cast<size_t>(index)]) : std::string();
}

void CEnumType::SetFromText(const char* text) { Assign(ParseIndex(text)); }
void CEnumType::Clear() { Assign(0); }

// --- bool ----------------------------------------------------------------------------

int CBoolType::CompareText(const char* text) const {
    // Any value but 0 counts as 1, so a stored 5 compares equal to "1".
    return wrapDifference(value != 0 ? 1 : 0, textToInt(text));
}

int CBoolType::CompareElementText(int index, const char* text) const {
    if (!HasElement(index))
        return 0;
    return wrapDifference(earlier[static_cast<size_t>(index)] != 0 ? 1 : 0, textToInt(text));
}

std::string CBoolType::ToString() const { return value != 0 ? "1" : "0"; }

std::string CBoolType::ElementToString(int index) const {
    if (!HasElement(index))
        return std::string();
    return earlier[static_cast<size_t>(index)] != 0 ? "1" : "0";
}

void CBoolType::SetFromText(const char* text) { Assign(textToBool(text) ? 1 : 0); }
void CBoolType::Clear() { Assign(0); }

// --- float ---------------------------------------------------------------------------

int CFloatType::CompareText(const char* text) const { return compareFloat(value, text); }

int CFloatType::CompareElementText(int index, const char* text) const {
    return HasElement(index) ? compareFloat(earlier[static_cast<size_t>(index)], text) : 0;
}

std::string CFloatType::ToString() const { return formatFloat(value); }

std::string CFloatType::ElementToString(int index) const {
    return HasElement(index) ? formatFloat(earlier[static_cast<size_t>(index)]) : std::string();
}

void CFloatType::SetFromText(const char* text) { Assign(textToFloat(text)); }
void CFloatType::Clear() { Assign(0.0f); }

// --- vector3 -------------------------------------------------------------------------

std::string CVector3Type::ToString() const { return formatVec3(value, false); }

std::string CVector3Type::ElementToString(int index) const {
    return HasElement(index) ? formatVec3(earlier[static_cast<size_t>(index)], true) : std::string();
}

void CVector3Type::SetFromText(const char* text) { Assign(vec3FromTextZeroed(orEmpty(text))); }
void CVector3Type::Clear() { Assign(Vec3{0.0f, 0.0f, 0.0f}); }

// --- vector4 -------------------------------------------------------------------------

std::string CVector4Type::ToString() const { return formatVec4(value, false); }

std::string CVector4Type::ElementToString(int index) const {
    return HasElement(index) ? formatVec4(earlier[static_cast<size_t>(index)], true) : std::string();
}

void CVector4Type::SetFromText(const char* text) {
    // The text goes through the colour parser, and red, green, blue and alpha land in x, y, z and
    // w.
    const Color c = colorFromText(orEmpty(text));
    Assign(Vec4{c.r, c.g, c.b, c.a});
}

void CVector4Type::Clear() { Assign(Vec4{0.0f, 0.0f, 0.0f, 0.0f}); }

// --- string --------------------------------------------------------------------------

int CStringType::CompareText(const char* text) const {
    return std::strcmp(value.c_str(), orEmpty(text));
}

int CStringType::CompareElementText(int index, const char* text) const {
    return HasElement(index) ? std::strcmp(earlier[static_cast<size_t>(index)].c_str(), orEmpty(text)) : 0;
}

std::string CStringType::ToString() const { return value; }

std::string CStringType::ElementToString(int index) const {
    return HasElement(index) ? earlier[static_cast<size_t>(index)] : std::string();
}

// With a value map, text that is not in it is ignored: the old value stays and Assign is not
// called. Accepted text is stored as given, not in the map's spelling, so "RED" stays "RED" when
// the map says "red".
void CStringType::SetFromText(const char* text) {
    text = orEmpty(text);
    if (decl != nullptr && decl->valueMap != nullptr && findInValueMap(decl->valueMap, text) < 0)
        return;
    Assign(std::string(text));
}

void CStringType::ResolveReferences(const CRecord& record) {
    // Every pass replaces the first "{Name}" by the named field's text. The
    // text may itself hold references (also to this very field), so the
    // number of replacements is bounded rather than trusting the data.
    for (int pass = 0; pass < kMaxSubstitutions; ++pass) {
        const size_t open = value.find('{');
        if (open == std::string::npos)
            return;
        // With A holding "x" and B holding "y", "{A}-{B}" becomes "x-{B}" in the first pass and
        // "x-y" in the second.
        const size_t close = value.find('}', open + 1);
        if (close == std::string::npos)
            return;
        const size_t nameLength = close - open - 1;
        // A name that is too long ends the whole pass loop, as an unknown field does below, so
        // references further right stay as they are too.
        if (nameLength > static_cast<size_t>(kMaxReferenceName))
            return;
        const std::string      name  = value.substr(open + 1, nameLength);
        const CBaseType* const field = record.FindProperty(nameHash(name.c_str()));
        if (field == nullptr)
            return;
        const std::string reference = "{" + name + "}";
        std::string       replaced;
        if (!replaceFirst(value.c_str(), reference.c_str(), field->ToString().c_str(), replaced))
            return;
        // The number of passes alone does not bound the size. A field named Me that holds "a{Me}"
        // becomes "aa{Me}", then "aaaa{Me}", doubling its letters each time. The cut may fall
        // inside a reference; if that leaves no closing brace, the next pass stops.
        if (replaced.size() > static_cast<size_t>(kMaxResolvedLength))
            replaced.resize(static_cast<size_t>(kMaxResolvedLength));
        // Set directly and not through Assign, so resolving a reference neither marks the field as
        // assigned nor touches the earlier values.
        value = replaced;
    }
}

// Adds the text in quotation marks to a comma-separated list kept in the value, unless a token
// equals it ignoring case. An empty value plus bow gives "bow", and adding axe then gives "bow",
// "axe". The value is changed directly, not through Assign.
void CStringType::AddToList(const char* text) {
    text = orEmpty(text);
    CConsoleArgs tokens(value);
    for (int i = 0; i < tokens.tokenCount; ++i) {
        if (strcasecmp(tokens.Arg(i), text) == 0)
            return;
    }
    if (value.size() > 1)
        value += ", ";
    value += '"';
    value += text;
    value += '"';
}

// --- Type names ------------------------------------------------------------------------

namespace {

// One row per type name. The pool is reached through a function, so the table can be built without
// making any pool.
struct FieldTypeEntry {
    const char* typeName;
    CBaseType* (*create)();
    CFieldPool& (*pool)();
};

// Gives every Create the same signature: a function returning CIntType* cannot be stored in a
// pointer to one returning CBaseType*, even though the object pointers convert.
template <class T>
CBaseType* createAs() { return T::Create(); }

const FieldTypeEntry kFieldTypes[] = {
    {"int",     &createAs<CIntType>,     &CIntType::Pool},
    {"uint",    &createAs<CUintType>,    &CUintType::Pool},
    {"enum",    &createAs<CEnumType>,    &CEnumType::Pool},
    {"bool",    &createAs<CBoolType>,    &CBoolType::Pool},
    {"float",   &createAs<CFloatType>,   &CFloatType::Pool},
    {"vector3", &createAs<CVector3Type>, &CVector3Type::Pool},
    {"vector4", &createAs<CVector4Type>, &CVector4Type::Pool},
    {"string",  &createAs<CStringType>,  &CStringType::Pool},
};

// Case does not matter, so "Vector3" finds the same row as "vector3". Null and unknown names both
// give null.
const FieldTypeEntry* findFieldType(const char* typeName) {
    if (typeName == nullptr)
        return nullptr;
    for (const FieldTypeEntry& entry : kFieldTypes) {
        if (strcasecmp(entry.typeName, typeName) == 0)
            return &entry;
    }
    return nullptr;
}

}  // namespace

// Null means that the type name is unknown, and then nothing has been allocated. Otherwise the
// caller gets a field that owns its new declaration; its Release deletes that as well, through the
// base destructor. A null field name becomes an empty one.
CBaseType* createField(const char* typeName, const char* fieldName) {
    const FieldTypeEntry* entry = findFieldType(typeName);
    if (entry == nullptr)
        return nullptr;
    CBaseType* field = entry->create();
    field->SetDecl(new CFieldDecl(fieldName), true);
    return field;
}

bool isFieldTypeName(const char* typeName) {
    return findFieldType(typeName) != nullptr;
}

// Looks for the pool's own name, such as "freelist.PropertyInt", not for the type name, and here
// case matters.
CFieldPool* fieldPoolByName(const char* poolName) {
    if (poolName == nullptr)
        return nullptr;
    for (const FieldTypeEntry& entry : kFieldTypes) {
        // Asking for a pool makes it if it does not exist yet, but takes no block for it.
        CFieldPool& pool = entry.pool();
        if (std::strcmp(pool.Name(), poolName) == 0)
            return &pool;
    }
    return nullptr;
}
