/*
 * Keeps a declaration's description, author name and category as owned heap copies and merges a
 * newer declaration into an existing object.
 */
#include "OXObjectDeclaration.h"

#include "OXUtilities.h"

namespace {

void ReplaceText(char*& field, const char* text)
{
    // The old text is freed before the new one is copied, so text must not point into the field;
    // null just clears it.
    OXDeletePointer(field);
    field = text ? OXStrdup(text) : nullptr;
}

} // namespace

OXObjectDeclaration::OXObjectDeclaration(const char* name) : m_Name(name) {}

OXObjectDeclaration::~OXObjectDeclaration()
{
    OXDeletePointer(m_Description);
    OXDeletePointer(m_AuthorName);
    OXDeletePointer(m_Category);
}

void OXObjectDeclaration::TakeOver(const OXObjectDeclaration& newer)
{
    // Copying from itself would free each text before reading it.
    if (&newer == this)
        return;
    m_Guid = newer.m_Guid;
    m_CompatibleClassId = newer.m_CompatibleClassId;
    m_CreationFunction = newer.m_CreationFunction;
    m_Version = newer.m_Version;
    SetDescription(newer.m_Description);
    // Only the pointer is taken; a prototype held before must be deleted by the caller first.
    m_Prototype = newer.m_Prototype;
    m_Type = newer.m_Type;
    m_AuthorGuid = newer.m_AuthorGuid;
    SetAuthorName(newer.m_AuthorName);
    SetCategory(newer.m_Category);
    m_Name = newer.m_Name;
    m_PluginIndex = newer.m_PluginIndex;
    m_ManagersGuid = newer.m_ManagersGuid;
}

void OXObjectDeclaration::SetDescription(const char* description) { ReplaceText(m_Description, description); }

void OXObjectDeclaration::SetAuthorName(const char* authorName) { ReplaceText(m_AuthorName, authorName); }

void OXObjectDeclaration::SetCategory(const char* category) { ReplaceText(m_Category, category); }

void OXObjectDeclaration::NeedManager(OXGUID managerGuid) { m_ManagersGuid.AddIfNotHere(managerGuid); }
