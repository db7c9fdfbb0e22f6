#pragma once
// Typed fields of the record database.
//
// A record (tavoRecord.h) holds its data in fields. Each field is an object
// of one of eight types, all derived from `CBaseType`:
//
//   class          type name   current value            earlier values
//   CIntType       "int"       signed 32-bit            list of 32-bit
//   CUintType      "uint"      32-bit                   list of 32-bit
//   CEnumType      "enum"      index into a value map   list of indices
//   CBoolType      "bool"      0 or 1                   list of bytes
//   CFloatType     "float"     float                    list of floats
//   CVector3Type   "vector3"   3 floats                 list of Vec3
//   CVector4Type   "vector4"   4 floats                 list of Vec4
//   CStringType    "string"    text                     list of texts
//
// Declarations. A field points at a `CFieldDecl`: its name, the exact name
// hash of it, flags (key field, hidden) and an optional value map. A
// template's field owns its declaration (flag kOwnsDecl); the fields of every
// record copied from it point at the same one and never delete it. Templates
// live as long as their copies (a database lives for the whole run and is
// destroyed as a whole), so no copy ever outlives the declaration it reads.
//
// Value maps are shared lists of texts, kept by name for the whole program by
// the record-script language (`recordGetValueMap`). An enum holds the index
// of its text in the map; a string field with a map accepts only texts of the
// map (ignoring case) and ignores any other text silently.
//
// The earlier-values rule. A field of a record keeps every value it held
// before its last assignment: the first assignment in a record only sets the
// mark (kAssigned); each later one first appends the current value to the
// list of earlier values. A field set n times therefore holds n - 1 earlier
// values and the last one as current. Fields of templates (owner flagged as
// template) never keep earlier values. `SetFromText` and `Clear` are
// assignments; `ResolveReferences` and `AddToList` edit the current value in
// place and keep no earlier value.
//
// Parsing (`SetFromText`), text forms (`ToString`, `ElementToString`) and
// comparison with a text (`CompareText`, whose sign the where-queries use)
// are fixed per type; the rules are written at each class below. A null
// text reads as "". An element index outside the list gives "" and
// compares equal (0).
//
// Pools. Every type takes its objects from its own named free list
// ("freelist.PropertyInt", ...), grown by a block of 512 or 2048 objects
// whenever it is empty; `Release` destroys a field and gives its memory back
// to that pool. Pool blocks stay allocated for the whole run; they are
// pieces of large pages (tavoPageMemory.h), since a start-up makes over a
// hundred thousand fields and the system's making of small pages one by one
// cost more than the fields. Make fields with
// `T::Create()` or `createField`, end them with `Release()`, never `delete`.
//
// Main thread only, like the rest of the record database.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CRecord;

// A value map: the texts an enum or a mapped string may take, in index order.
using CValueMap = std::vector<std::string>;

// The declaration of one field.
struct CFieldDecl {
    enum : uint32_t {
        kKeyField = 2,                      // the record's key (for "$keyfield" and lookups)
        kHidden   = 4,                      // not shown by tools
    };

    std::string name;
    uint32_t    hash     = 0;               // nameHash(name), exact form
    uint32_t    flags    = 0;
    CValueMap*  valueMap = nullptr;         // shared, not owned; null = none

                CFieldDecl() = default;
    explicit    CFieldDecl(const char* fieldName);    // name and hash; no flags, no map
};

// A free list of fixed-size objects, grown by whole blocks. Not thread-safe.
class CFieldPool {
public:
                CFieldPool(const char* poolName, size_t objectSize, int blockCount);
                CFieldPool(const CFieldPool&) = delete;
    CFieldPool& operator=(const CFieldPool&) = delete;

    void*       Take();                     // never null (a failed block is fatal)
    void        Give(void* object);         // null is ignored

    const char* Name() const                { return name_; }
    int         BlockCount() const          { return blockCount_; }      // objects per block
    int         BlocksAllocated() const     { return static_cast<int>(blocks_.size()); }
    int         FreeCount() const           { return freeCount_; }
    int         LiveCount() const           { return BlocksAllocated() * blockCount_ - freeCount_; }

private:
    struct FreeNode { FreeNode* next; };

    const char*        name_;
    size_t             objectSize_;
    int                blockCount_;
    FreeNode*          freeHead_  = nullptr;
    int                freeCount_ = 0;
    std::vector<void*> blocks_;             // never released
};

// The abstract field. The virtual operations are declared in their slot
// order (destructor first).
class CBaseType {
public:
    enum : uint32_t {
        kAssigned = 1,                      // assigned at least once in this record
        kOwnsDecl = 2,                      // deletes its declaration when destroyed
    };

    CFieldDecl* decl  = nullptr;
    CRecord*    owner = nullptr;
    uint32_t    flags = 0;

protected:
    virtual             ~CBaseType();                                      //  0 deletes decl when owned
public:
    virtual void        Release() = 0;                                     //  1 destroy, back to the pool
    virtual void        ResolveReferences(const CRecord& record);          //  2 base: nothing
    virtual CBaseType*  Clone() const = 0;                                 //  3 same decl (not owned), no owner
    virtual int         CompareText(const char* text) const;               //  4 base: 0
    virtual int         CompareElementText(int index, const char* text) const;  //  5 base: 0
    virtual std::string ToString() const;                                  //  6 base: "[NotSimpleType]"
    virtual const char* TypeName() const;                                  //  7 base: "[BaseType]"
    virtual int         ElementCount() const;                              //  8 earlier values; base: 0
    virtual std::string ElementToString(int index) const;                  //  9 base: "unimplemented"
    virtual void        SetFromText(const char* text);                     // 10 base: nothing
    virtual void        Clear();                                           // 11 base: nothing
    virtual void        AddToList(const char* text);                       // 12 base: nothing

    // Points the field at a declaration; owned = the field deletes it.
    void                SetDecl(CFieldDecl* declaration, bool owned);
    const char*         Name() const;                                      // "" without a declaration
    uint32_t            NameHash() const;                                  // 0 without a declaration
    bool                IsKeyField() const;

protected:
                        CBaseType() = default;
                        CBaseType(const CBaseType&) = delete;
    CBaseType&          operator=(const CBaseType&) = delete;

    // The earlier-values rule: true when the current value must be appended
    // to the earlier values before this assignment (sets the mark either way
    // outside templates).
    bool                BeginAssignment();
    void                CopyBaseTo(CBaseType& clone) const;                // decl, flags without kOwnsDecl
};

// The value and the earlier values of a field of one value type.
template <class T>
class CValueField : public CBaseType {
public:
    T                   value{};
    std::vector<T>      earlier;

    int                 ElementCount() const override { return static_cast<int>(earlier.size()); }

    // Assigns v under the earlier-values rule.
    void                Assign(const T& v) {
        if (BeginAssignment())
            earlier.push_back(value);
        value = v;
    }

protected:
    bool                HasElement(int index) const {
        return index >= 0 && static_cast<size_t>(index) < earlier.size();
    }
};

// Each concrete type: Create() takes an empty field from the type's pool
// (no declaration, no owner, flags clear, zero value); Pool() is that pool.
#define TAVO_FIELD_TYPE_COMMON(Class)                                            \
public:                                                                          \
    static Class*       Create();                                                \
    static CFieldPool&  Pool();                                                  \
    void                Release() override;                                      \
    CBaseType*          Clone() const override;                                  \
    const char*         TypeName() const override;                               \
private:                                                                         \
                        Class() = default;                                       \
                        ~Class() override = default;                             \
public:

// int: set by atoi (saturating); compares as value - atoi(text) with 32-bit
// wrap-around; prints "%d".
class CIntType final : public CValueField<int32_t> {
    TAVO_FIELD_TYPE_COMMON(CIntType)
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// uint: "0x" followed by exactly eight hex digits reads as hexadecimal, any
// other text by atoi; compares and prints as a signed int ("%d", so a value
// above 2147483647 prints negative).
class CUintType final : public CValueField<uint32_t> {
    TAVO_FIELD_TYPE_COMMON(CUintType)
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// enum: the index of the first map entry equal to the text ignoring case;
// with no entry matching, a text of only digits and '-' reads by atoi and
// any other gives 0; without a map always 0. Prints the map entry,
// "(noValueMap)" without a map, "(outOfRange)" for an index outside it.
// Compares as index - parsed index of the text.
class CEnumType final : public CValueField<int32_t> {
    TAVO_FIELD_TYPE_COMMON(CEnumType)
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;

    int32_t     ParseIndex(const char* text) const;     // the parse rule above
    std::string IndexToString(int32_t index) const;     // the print rule above
};

// bool: textToBool ("1.." true, "0.." false, else 't' anywhere true, 'f'
// anywhere false, else atoi != 0); prints "1"/"0"; compares as
// (0 or 1) - atoi(text).
class CBoolType final : public CValueField<uint8_t> {
    TAVO_FIELD_TYPE_COMMON(CBoolType)
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// float: atof; prints "%f"; compares 1 when greater than the text's float,
// -1 when different otherwise, 0 when equal.
class CFloatType final : public CValueField<float> {
    TAVO_FIELD_TYPE_COMMON(CFloatType)
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// vector3: vec3FromTextZeroed (one number for all three, two for x then y
// and z, three for x, y, z; none gives zero). Prints "%f, %f, %f"; an
// earlier value prints the same inside double quotes. Every comparison says
// equal (0).
class CVector3Type final : public CValueField<Vec3> {
    TAVO_FIELD_TYPE_COMMON(CVector3Type)
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// vector4: colorFromText (one number for all four, four in order, two or
// three give zero). Prints "%f, %f, %f, %f"; an earlier value prints the
// same inside double quotes. Every comparison says equal (0).
class CVector4Type final : public CValueField<Vec4> {
    TAVO_FIELD_TYPE_COMMON(CVector4Type)
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        Clear() override;
};

// string: the text (ignored, with no mark and no change, when the field has
// a value map without an entry equal to it ignoring case); compares
// byte-wise and case-sensitively; Clear does nothing.
//
// Brace references (ResolveReferences): "{Name}" in the value is replaced by
// the text (ToString) of the field Name of the given record, first reference
// first, until no "{...}" is left, the first one names no field of the
// record, or kMaxSubstitutions replacements were made (so a field whose
// text refers to itself, directly or through others, ends). The name
// between the braces has at most 255 characters (a longer one is no
// reference) and the value is cut to 8191 characters.
//
// AddToList: appends the text in double quotes to a comma-separated list
// (", " before it when the value is longer than one character) unless one of
// the list's tokens already equals it ignoring case.
class CStringType final : public CValueField<std::string> {
    TAVO_FIELD_TYPE_COMMON(CStringType)
    static constexpr int kMaxReferenceName  = 255;
    static constexpr int kMaxResolvedLength = 8191;
    static constexpr int kMaxSubstitutions  = 64;

    void        ResolveReferences(const CRecord& record) override;
    int         CompareText(const char* text) const override;
    int         CompareElementText(int index, const char* text) const override;
    std::string ToString() const override;
    std::string ElementToString(int index) const override;
    void        SetFromText(const char* text) override;
    void        AddToList(const char* text) override;
};

#undef TAVO_FIELD_TYPE_COMMON

// A field of the named type ("int", "uint", "enum", "bool", "float",
// "vector3", "vector4", "string", ignoring case) with a new declaration of
// fieldName that the field owns; no owner. Null for any other type name
// (nothing is made). A null type name is no type.
CBaseType*  createField(const char* typeName, const char* fieldName);
// True when typeName is one of the eight type names (ignoring case).
bool        isFieldTypeName(const char* typeName);
// The pool of the named type, or null: "freelist.PropertyInt", ... .
CFieldPool* fieldPoolByName(const char* poolName);
