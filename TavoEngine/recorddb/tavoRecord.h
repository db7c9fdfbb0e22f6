#pragma once
// The record database: records and their fields.
//
// Most game data (world objects and units, menu objects, particle emitters
// and other tables) lives in record databases built by record scripts
// (tavoRecordScript.h). A database is a tree of `CRecord` under a root
// record; the root's children are its templates and its records, and any
// record may have children of its own.
//
// Templates and records. A template is a record with the template flag set
// whose name is its type name ("WorldObject") and whose fields carry the
// declarations and defaults. A record is made as a copy of a template (or of
// another record) and then has its fields set from text; it keeps the
// template's name, which is its type name in queries. Queries and lookups
// skip templates, and template fields keep no earlier values (see
// tavoFieldTypes.h for the earlier-values rule).
//
// Copies and "initFrom". `CopyFrom` clones every field and child. The marks
// that say "assigned in this record" are cleared in the copy, so its first
// assignment of a field replaces the copied value, unless the source has the
// inherits-values flag (set on a record once it served as the source of an
// "initFrom" copy): then the copy keeps the marks and its assignments extend
// the source's value lists.
//
// Fields are found by the exact name hash of their name: the (hash, field)
// pairs are kept sorted by hash and searched by halves. One record holds at
// most one field per hash (adding a field under a hash already present
// replaces and releases the old one).
//
// Ownership: a record owns its children (deleted with it) and its fields
// (released to their pools with it). A root's quick-lookup index
// (tavoRecordQuery.h) points at records of its own tree and owns nothing.
// Records of a database live for the whole run; the game-data root (the
// record database, below) is destroyed as a whole at shutdown. Records are not copyable by value.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/recorddb/tavoFieldTypes.h"

class CScriptFile;

class CRecord {
public:
    using PropertyPair = std::pair<uint32_t, CBaseType*>;   // (field-name hash, field)

    // The record, in this order.
    std::string                   name;                     // type name (template's name)
    uint32_t                      hash           = 0;       // nameHash(name), exact form
    std::string                   sourceFile;               // where the record was created
    int32_t                       sourceLine     = 0;
    uint32_t                      useCount       = 0;       // QuickLookup hits on this record
    uint32_t                      lookupKey      = 0;       // key hash in the last index built
    std::vector<CRecord*>         children;                 // owned
    std::vector<PropertyPair>     properties;               // sorted by hash; fields owned
    std::map<uint32_t, CRecord*>  quickLookup;              // roots only; not owned
    uint8_t                       isTemplate     = 0;
    uint8_t                       inheritsValues = 0;
    // Declarations of fields this record replaced while records copied
    // from it may still point at them; freed with the record.
    std::vector<std::unique_ptr<CFieldDecl>> retiredDecls;

                CRecord();
                ~CRecord();                                 // deletes children, releases fields
                CRecord(const CRecord&) = delete;
    CRecord&    operator=(const CRecord&) = delete;

    // Replaces this record's contents by a deep copy of source: name, hash,
    // use count, lookup key, both flags, every field cloned with this record
    // as owner (marks cleared unless source.inheritsValues), in the source's
    // order, and every child copied recursively. The source file and line
    // and the quick-lookup index are not copied.
    void        CopyFrom(const CRecord& source);

    void        SetName(const char* text);                  // name and hash; null = ""
    void        SetSource(const char* file, int line);      // null file = ""
    void        AddChild(CRecord* record);                  // takes ownership; null ignored

    // Adds a field under its declaration's name hash (kept sorted) and makes
    // this record its owner; a field already under that hash is released,
    // and its declaration, when it owned one, is kept until this record
    // goes (a template declaring a field twice after records were copied
    // from it: the copies still name the first declaration).
    // A field without a declaration is released and not added. Returns the
    // field added, or null.
    CBaseType*  AddProperty(CBaseType* field);

    CBaseType*  FindProperty(uint32_t fieldHash) const;     // null when absent
    CBaseType*  FindPropertyByName(const char* fieldName) const;
    template <class T>
    T*          FindPropertyAs(uint32_t fieldHash) const    { return dynamic_cast<T*>(FindProperty(fieldHash)); }
    // The first field (in hash order) whose declaration has the key flag.
    CBaseType*  FindKeyField() const;
    // This record when it is a template named exactly `templateName`, else
    // the first such template among the children, depth first; else null.
    CRecord*    FindTemplate(const char* templateName);

    // Sets the named field from text (SetFromText). False when the record
    // has no such field.
    bool        SetProperty(const char* fieldName, const char* text);
    // The earlier values (ElementToString, in order) and then the current
    // value (ToString) of a field appended to out; false when it is absent.
    bool        GetPropertyStrings(uint32_t fieldHash, std::vector<std::string>& out) const;

    // Quick lookups (defined in tavoRecordQuery.cpp). BuildQuickRecordLookup
    // indexes the records that the where-query `query` finds under this root
    // by the name hash of the text of their field `keyFieldName`, and fills
    // in brace references of every indexed record from its own fields. Two
    // records with the same key hash end the program (fatal error).
    void        BuildQuickRecordLookup(const char* query, const char* keyFieldName);
    CRecord*    QuickLookup(uint32_t keyHash);              // counts the use; null when absent
    CRecord*    QuickLookupByName(const char* name);        // QuickLookup of the exact name hash

    // Runs one record-script line on this root (defined with the record
    // script language, tavoRecordScript.cpp). reader, when given, supplies
    // the file name and line recorded in new records.
    bool        ExecLine(const char* line, CScriptFile* reader = nullptr);

private:
    void        ReleaseContents();                          // fields and children
};

// The record database of the run: the root the game data is read into.
// The game's data step makes it once and hands it over
// (`setRecordDatabase`); the database owns it from then on. Shutdown
// destroys it as a whole (`destroyRecordDatabase`): every record and field
// goes, and the record scripts' shared state that points into it (groups,
// the current template, the selection root) is forgotten.
// Whoever keeps a lookup of its own into the records forgets it first.
CRecord*    recordDatabase();                               // null before the data step and after shutdown
void        setRecordDatabase(CRecord* root);               // a database already held is destroyed first
void        destroyRecordDatabase();
