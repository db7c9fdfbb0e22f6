/*
 * Copies, searches and tears down trees of records, and holds the one global root. Fields sit in a
 * vector sorted by hash, an order that insertion and copying both keep so that lookups can use a
 * binary search. Children and fields are raw owned pointers: whatever is handed to a record must
 * not be freed elsewhere. Replacing the global root makes the record scripts drop their pointers
 * first, and only then deletes the old tree.
 */
#include "TavoEngine/recorddb/tavoRecord.h"

#include <algorithm>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"

namespace {

bool pairLess(const CRecord::PropertyPair& a, const CRecord::PropertyPair& b) {
    return a.first < b.first;
}

}  // namespace

CRecord::CRecord() = default;

// The contents go before the members are destroyed, so the fields are released while the
// declarations in retiredDecls still exist.
CRecord::~CRecord() {
    ReleaseContents();
}

void CRecord::ReleaseContents() {
    for (CRecord* child : children)
        delete child;
    children.clear();
    for (PropertyPair& pair : properties)
        pair.second->Release();
    properties.clear();
}

void CRecord::CopyFrom(const CRecord& source) {
    // Copying from itself would release the fields and children before they could be read. For the
    // same reason the source must not lie below this record.
    if (&source == this)
        return;
    ReleaseContents();
    // The index may point at the children just deleted, so it has to be emptied as well.
    quickLookup.clear();

    name           = source.name;
    hash           = source.hash;
    useCount       = source.useCount;
    lookupKey      = source.lookupKey;
    isTemplate     = source.isTemplate;
    inheritsValues = source.inheritsValues;

    properties.reserve(source.properties.size());
    for (const PropertyPair& pair : source.properties) {
        CBaseType* field = pair.second->Clone();
        field->owner     = this;
        // In the recursive calls each child goes by its own flag, not by its parent's.
        if (source.inheritsValues == 0)
            field->flags &= ~static_cast<uint32_t>(CBaseType::kAssigned);
        properties.push_back({pair.first, field});
    }

    children.reserve(source.children.size());
    for (const CRecord* sourceChild : source.children) {
        CRecord* child = new CRecord();
        child->CopyFrom(*sourceChild);
        children.push_back(child);
    }
}

void CRecord::SetName(const char* text) {
    name = text != nullptr ? text : "";
    hash = nameHash(name.c_str());
}

void CRecord::SetSource(const char* file, int line) {
    sourceFile = file != nullptr ? file : "";
    sourceLine = line;
}

void CRecord::AddChild(CRecord* record) {
    if (record != nullptr && record != this)
        children.push_back(record);
}

CBaseType* CRecord::AddProperty(CBaseType* field) {
    if (field == nullptr)
        return nullptr;
    if (field->decl == nullptr) {
        field->Release();
        return nullptr;
    }
    field->owner        = this;
    const PropertyPair pair{field->decl->hash, field};
    auto               at = std::lower_bound(properties.begin(), properties.end(), pair, pairLess);
    if (at != properties.end() && at->first == pair.first) {
        CBaseType* replaced = at->second;
        // Adding the same field again must not release it, since it stays in the list.
        if (replaced != field) {
            // The field gives up its declaration before Release, so that releasing it cannot free
            // what copied records may still use.
            if ((replaced->flags & CBaseType::kOwnsDecl) != 0) {
                retiredDecls.emplace_back(replaced->decl);
                replaced->SetDecl(replaced->decl, false);
            }
            replaced->Release();
        }
        at->second = field;
    } else {
        // Inserting at the lower bound keeps the order: 7 added to the hashes 5 and 9 goes in
        // before 9.
        properties.insert(at, pair);
    }
    return field;
}

CBaseType* CRecord::FindProperty(uint32_t fieldHash) const {
    const PropertyPair key{fieldHash, nullptr};
    auto at = std::lower_bound(properties.begin(), properties.end(), key, pairLess);
    if (at == properties.end() || at->first != fieldHash)
        return nullptr;
    return at->second;
}

CBaseType* CRecord::FindPropertyByName(const char* fieldName) const {
    if (fieldName == nullptr)
        return nullptr;
    return FindProperty(nameHash(fieldName));
}

CBaseType* CRecord::FindKeyField() const {
    for (const PropertyPair& pair : properties) {
        if (pair.second->IsKeyField())
            return pair.second;
    }
    return nullptr;
}

CRecord* CRecord::FindTemplate(const char* templateName) {
    if (templateName == nullptr)
        return nullptr;
    if (isTemplate != 0 && name == templateName)
        return this;
    for (CRecord* child : children) {
        if (CRecord* found = child->FindTemplate(templateName))
            return found;
    }
    return nullptr;
}

bool CRecord::SetProperty(const char* fieldName, const char* text) {
    CBaseType* field = FindPropertyByName(fieldName);
    if (field == nullptr)
        return false;
    field->SetFromText(text);
    return true;
}

bool CRecord::GetPropertyStrings(uint32_t fieldHash, std::vector<std::string>& out) const {
    const CBaseType* field = FindProperty(fieldHash);
    if (field == nullptr)
        return false;
    const int count = field->ElementCount();
    for (int i = 0; i < count; ++i)
        out.push_back(field->ElementToString(i));
    // A field with two earlier values adds three strings in all; what out already held stays in
    // front of them.
    out.push_back(field->ToString());
    return true;
}

// ---------------------------------------------------------------------------
// The record database of the run

namespace {

CRecord* g_recordDatabase = nullptr;

}  // namespace

CRecord* recordDatabase() {
    return g_recordDatabase;
}

void setRecordDatabase(CRecord* root) {
    // Without this test, setting the held root again would delete it and then store the dangling
    // pointer.
    if (root == g_recordDatabase)
        return;
    // When a root was held, this also drops the script groups and the selection root, even if they
    // already point into the new tree.
    destroyRecordDatabase();
    g_recordDatabase = root;
}

void destroyRecordDatabase() {
    if (g_recordDatabase == nullptr)
        return;
    recordScriptForgetRecords();
    delete g_recordDatabase;
    g_recordDatabase = nullptr;
}
