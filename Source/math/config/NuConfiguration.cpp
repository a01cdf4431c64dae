/*
 * Builds, queries and saves a tree of sections holding name and value entries, in a text format of
 * <section> tags and "name = value" lines. The main tree is what the parser fills and saving
 * writes; a second tree of defaults is created on first need. GetSubSection and GetEntry ask the
 * main tree first and then the defaults, while deletion by name, counting and iteration see the
 * main tree alone. Loading a file reads it whole, then clears the main tree and lets
 * ConfigurationParser add to it line by line.
 */
#include "NuConfiguration.h"

#include "XArray.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

namespace {

// Larger files are not taken whole into memory.
constexpr long largestText = 0x7FFFFFFF;

// Makes a terminated copy, since a view into the text has no terminator of its own. Longer text is
// cut to 0xFFFE characters.
XString MakeText(std::string_view text)
{
    if (text.empty())
        return XString();
    return XString(text.data(), static_cast<int>(std::min<size_t>(text.size(), 0xFFFE)));
}

XString Message(const char* prefix, std::string_view text)
{
    XString message(prefix);
    message << MakeText(text);
    return message;
}

// Only spaces and tabs count as blanks in this format.
std::string_view TrimBlanks(std::string_view text)
{
    // " a b\t" becomes "a b": blanks inside the text stay. Text made of blanks alone gives an
    // empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A dotted path, cut at each "." and resolved one direct sub-section at a
// time from `root`, by `step` (GetSubSection or CreateSubSection). An empty
// part of a dotted path ("a..b", ".a", "a.") names no section, so it is
// neither found nor created.
template <typename Step>
NuConfigurationSection* WalkPath(NuConfigurationSection* root, std::string_view path, Step step)
{
    // Decided once on the whole path, because the last part no longer contains a dot. It separates
    // "a.", whose empty last part is refused, from an empty path, which goes to the step as an
    // empty name.
    const bool dotted = path.find('.') != std::string_view::npos;
    NuConfigurationSection* section = root;
    while (section) {
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        if (part.empty() && dotted)
            return nullptr;
        // "a.b" runs this twice, first on the root with "a" and then on the result with "b". A
        // step that returns null ends the loop and becomes the result. The temporary string lives
        // until the step returns, so the step must not keep the pointer.
        section = step(*section, MakeText(part).CStr());
        if (dot == std::string_view::npos)
            break;
        path.remove_prefix(dot + 1);
    }
    return section;
}

NuConfigurationSection* ResolvePath(NuConfigurationSection* root, std::string_view path)
{
    return WalkPath(root, path,
                    [](NuConfigurationSection& section, const char* name) { return section.GetSubSection(name); });
}

NuConfigurationSection* CreatePath(NuConfigurationSection* root, std::string_view path)
{
    return WalkPath(root, path,
                    [](NuConfigurationSection& section, const char* name) { return section.CreateSubSection(name); });
}

NuConfigurationSection* ResolveOrCreatePath(NuConfigurationSection* root, std::string_view path)
{
    // The search covers the complete path before anything is created. If creation stops at an
    // empty part, the levels made before it stay.
    if (NuConfigurationSection* found = ResolvePath(root, path))
        return found;
    return CreatePath(root, path);
}

// The names from the first level below the root down to `section`, joined by ".".
XString DottedPath(const NuConfigurationSection* section)
{
    XArray<const NuConfigurationSection*> chain;
    // Collects from the innermost section outwards and stops at the section without a parent, so
    // the name of the root never appears. For the root itself the path is empty.
    for (; section && section->GetParent(); section = section->GetParent())
        chain.PushBack(section);
    XString path;
    for (int i = chain.Size() - 1; i >= 0; --i) {
        path << chain[i]->GetName();
        if (i > 0)
            path << ".";
    }
    return path;
}

// Reads the text in one pass. m_Current is the section that receives entries: opening tags move it
// down, closing tags move it back, and it has to be at the root again when the text ends. Sections
// are added straight into the given tree, so an error leaves everything read before it in place.
class ConfigurationParser
{
public:
    explicit ConfigurationParser(NuConfigurationSection* root) : m_Root(root), m_Current(root) {}

    int Parse(const char* text)
    {
        const char* position = text;
        while (true) {
            // Swallows a whole run of line ends, which makes "\r\n" and "\n" equivalent and skips
            // empty lines.
            while (*position == '\n' || *position == '\r')
                ++position;
            if (!*position)
                break;
            const char* start = position;
            while (*position && *position != '\n' && *position != '\r')
                ++position;
            if (!ParseLine(TrimBlanks(std::string_view(start, static_cast<size_t>(position - start)))))
                return 0;
            ++m_LineNumber;
        }
        // A section still open at the end of the text is an error, even though its entries have
        // been added.
        if (m_Current != m_Root)
            return Fail(Message("Missing closing tag for section: ", m_Current->GetName()));
        return 1;
    }

    int LineNumber() const { return m_LineNumber; }
    const XString& Error() const { return m_Error; }

private:
    bool ParseLine(std::string_view line)
    {
        // The line is already trimmed, so indented comments are recognised too. A # or ; further
        // along a line is ordinary text.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            return true;
        if (line.front() == '<')
            return ParseTag(line);
        return ParseEntry(line);
    }

    bool ParseTag(std::string_view line)
    {
        // The shortest tag accepted has one character between the brackets. Since the line is
        // trimmed, blanks after the closing bracket do no harm, but other text there makes the tag
        // invalid.
        if (line.size() < 3 || line.back() != '>')
            return Fail(Message("Invalid section format: ", line));
        if (line.size() > 3 && line[1] == '/')
            return CloseSection(line);
        return OpenSection(line.substr(1, line.size() - 2));
    }

    bool CloseSection(std::string_view line)
    {
        // Drops the leading "</" and the final ">": "</ab>" has 5 characters, and the 2 from index
        // 2 on are "ab".
        const std::string_view name = TrimBlanks(line.substr(2, line.size() - 3));
        if (name.empty())
            return Fail(Message("Invalid closing tag format: ", line));
        // Tested before the names are compared, because the root has no parent to return to.
        if (m_Current == m_Root)
            return Fail(Message("Unexpected closing tag: ", name));
        // A section opened as <a.b> can be closed in two ways. </b> goes up one level to a, which
        // then needs its own closing tag, while </a.b> returns to the root at once.
        if (name == m_Current->GetName()) {
            m_Current = m_Current->GetParent();
            return true;
        }
        const XString path = DottedPath(m_Current);
        if (name == path.CStr()) {
            m_Current = m_Root;
            return true;
        }
        XString message = Message("Mismatched closing tag: ", name);
        message << " (expected " << m_Current->GetName() << " or " << path << ")";
        return Fail(message);
    }

    bool OpenSection(std::string_view name)
    {
        // A plain name is created below the current section, so nesting follows the order of the
        // tags.
        if (name.find('.') == std::string_view::npos) {
            NuConfigurationSection* section = m_Current->CreateSubSection(MakeText(name).CStr());
            if (!section)
                return Fail(Message("Failed to create section: ", name));
            m_Current = section;
            return true;
        }
        // A dotted tag counts from the root. It always opens a section of the
        // main tree, even one that also exists among the defaults: entries put
        // in the default tree would never be saved.
        NuConfigurationSection* section = ResolveOrCreatePath(m_Root, name);
        if (!section)
            return Fail(Message("Failed to create hierarchical section: ", name));
        m_Current = section;
        return true;
    }

    bool ParseEntry(std::string_view line)
    {
        // Only the first "=" separates: "a = b=c" gives the key "a" and the value "b=c". Nothing
        // after the sign gives an empty value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return Fail(Message("Invalid entry format (missing '='): ", line));
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        if (key.empty())
            return Fail(Message("Empty key in entry: ", key));
        // Entries that come before any tag land in the root, where m_Current starts.
        m_Current->AddEntry(MakeText(key).CStr(), MakeText(TrimBlanks(line.substr(equals + 1))).CStr());
        return true;
    }

    // Returns false so that callers can record the message and give up in one statement; Parse
    // turns it into 0.
    bool Fail(const XString& message)
    {
        m_Error = message;
        return false;
    }

    NuConfigurationSection* m_Root;
    NuConfigurationSection* m_Current;
    int m_LineNumber = 1;
    XString m_Error;
};

// The text of the main tree. Nested sections are written as nested tags of
// their own names; tags are never indented, entries inside a section are.
std::string WriteTree(const NuConfigurationSection* root, uint16_t indentation)
{
    // A unit of work on an explicit stack, which replaces recursion: it writes either the opening
    // tag and entries of a section or, with closing set, its end tag.
    struct Step
    {
        const NuConfigurationSection* section;
        int depth;
        bool closing;
    };
    const std::string indent(indentation, ' ');
    // Puts an empty line before each top-level section, unless a single section is all there is.
    // The parser skips such lines.
    const bool separateTopLevel = root->GetNumberOfEntries() > 0 || root->GetNumberOfSubSections() > 1;
    std::string text;
    XArray<Step> pending;
    pending.PushBack({ root, 0, false });
    XArray<const NuConfigurationSection*> children;
    while (!pending.IsEmpty()) {
        // Copied out before it is removed, so the pushes below cannot affect it.
        const Step step = pending.Back();
        pending.PopBack();
        if (step.closing) {
            text.append("</").append(step.section->GetName()).append(">\n");
            continue;
        }
        if (step.depth == 1 && separateTopLevel)
            text.append("\n");
        if (step.depth > 0)
            text.append("<").append(step.section->GetName()).append(">\n");
        NuConfigurationSection::EntryIterator entries = step.section->BeginChildEntry();
        while (const NuConfigurationEntry* entry = step.section->GetNextChildEntry(entries)) {
            // Entries of the root start at the margin. The parser trims the indentation away
            // again.
            if (step.depth > 0)
                text.append(indent);
            text.append(entry->GetName()).append(" = ").append(entry->GetValue()).append("\n");
        }
        // Pushed before the children, so it is popped after all of them and their descendants are
        // written.
        if (step.depth > 0)
            pending.PushBack({ step.section, step.depth, true });
        // Pushed in reverse so that they are written in iteration order.
        children.Resize(0);
        NuConfigurationSection::SectionIterator sections = step.section->BeginChildSection();
        while (const NuConfigurationSection* child = step.section->GetNextChildSection(sections))
            children.PushBack(child);
        for (int i = children.Size() - 1; i >= 0; --i)
            pending.PushBack({ children[i], step.depth + 1, false });
    }
    return text;
}

// The whole file, terminated, in a block the caller deletes; null with the
// failure text otherwise.
char* ReadWholeFile(const char* path, XString& failure)
{
    // A folder opens for reading here but not on the platform the format
    // comes from, which refuses it at the open.
    std::error_code folderError;
    // Binary mode makes the size found by seeking equal to the number of bytes read.
    std::FILE* file = path && !std::filesystem::is_directory(path, folderError) ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        failure = "Could not open file: ";
        failure << path;
        return nullptr;
    }
    // Any failure to seek or tell becomes -1 and is reported below as a read error.
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    char* text = nullptr;
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        failure = "Failed to read entire file";
    else if (size > largestText || !(text = new (std::nothrow) char[static_cast<size_t>(size) + 1]))
        failure = "Out of memory";
    else if (std::fread(text, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
        failure = "Failed to read entire file";
    else
        text[size] = '\0';
    // Reached on success and on failure alike once the file is open.
    std::fclose(file);
    // The message alone decides the outcome, so the caller must pass an empty string. An empty
    // file is no failure: it yields a block holding just the terminator.
    if (!failure.IsEmpty()) {
        delete[] text;
        return nullptr;
    }
    return text;
}

} // namespace

NuConfiguration::NuConfiguration(uint16_t indentation)
    : m_Root(new NuConfigurationSection(nullptr, "root")), m_Indentation(indentation)
{}

NuConfiguration::~NuConfiguration()
{
    Clear();
    ClearDefault();
    delete m_Root;
}

// Empties the main tree but keeps its root object. The defaults are not affected.
void NuConfiguration::Clear()
{
    if (m_Root)
        m_Root->Clear();
}

// Drops the default tree with its root; EnsureDefaultRoot makes a new one when a default is next
// added.
void NuConfiguration::ClearDefault()
{
    delete m_DefaultRoot;
    m_DefaultRoot = nullptr;
}

NuConfigurationSection* NuConfiguration::EnsureDefaultRoot()
{
    if (!m_DefaultRoot)
        m_DefaultRoot = new NuConfigurationSection(nullptr, "default");
    return m_DefaultRoot;
}

// A null name means the root itself. Only the main tree is searched, and the name goes to a single
// lookup instead of being cut at its dots here.
NuConfigurationSection* NuConfiguration::FindSection(const char* section) const
{
    if (!section)
        return m_Root;
    return m_Root ? m_Root->GetSubSection(section) : nullptr;
}

int NuConfiguration::AddEntry(const char* section, const char* name, const char* value, NuConfigurationEntry** entry)
{
    if (!name || !m_Root)
        return 0;
    // Missing sections along a dotted path are created on the way. When the path is refused, 0 is
    // returned and *entry is left untouched.
    NuConfigurationSection* target = section ? ResolveOrCreatePath(m_Root, section) : m_Root;
    if (!target)
        return 0;
    target->AddEntry(name, value, entry);
    return 1;
}

int NuConfiguration::AddEntry(const char* section, const char* name, int value, NuConfigurationEntry** entry)
{
    // The formatted temporary lives until the outer call returns, so no copy is needed here. The
    // other numeric overloads rely on the same.
    return AddEntry(section, name, XString().Format("%d", value).CStr(), entry);
}

int NuConfiguration::AddEntry(const char* section, const char* name, unsigned int value, NuConfigurationEntry** entry)
{
    return AddEntry(section, name, XString().Format("%u", value).CStr(), entry);
}

int NuConfiguration::AddEntry(const char* section, const char* name, long value, NuConfigurationEntry** entry)
{
    return AddEntry(section, name, XString().Format("%ld", value).CStr(), entry);
}

int NuConfiguration::AddEntry(const char* section, const char* name, unsigned long value, NuConfigurationEntry** entry)
{
    return AddEntry(section, name, XString().Format("%lu", value).CStr(), entry);
}

int NuConfiguration::AddEntry(const char* section, const char* name, float value, NuConfigurationEntry** entry)
{
    return AddEntry(section, name, XString().Format("%f", static_cast<double>(value)).CStr(), entry);
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, const char* value)
{
    // The default root comes into being even if the path is refused afterwards.
    NuConfigurationSection* target = EnsureDefaultRoot();
    if (section)
        target = ResolveOrCreatePath(target, section);
    if (!target)
        return 0;
    target->AddEntry(name, value);
    return 1;
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, int value)
{
    return AddDefaultEntry(section, name, XString().Format("%d", value).CStr());
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, unsigned int value)
{
    return AddDefaultEntry(section, name, XString().Format("%u", value).CStr());
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, long value)
{
    return AddDefaultEntry(section, name, XString().Format("%ld", value).CStr());
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, unsigned long value)
{
    return AddDefaultEntry(section, name, XString().Format("%lu", value).CStr());
}

int NuConfiguration::AddDefaultEntry(const char* section, const char* name, float value)
{
    return AddDefaultEntry(section, name, XString().Format("%f", static_cast<double>(value)).CStr());
}

NuConfigurationSection* NuConfiguration::GetSubSection(const char* name, bool dotted) const
{
    if (!name)
        return nullptr;
    NuConfigurationSection* const roots[] = { m_Root, m_DefaultRoot };
    // The order gives the main tree precedence: a section found there hides the default section of
    // the same name, even if it holds fewer entries.
    for (NuConfigurationSection* root : roots) {
        if (!root)
            continue;
        if (NuConfigurationSection* found = dotted ? ResolvePath(root, name) : root->GetSubSection(name))
            return found;
    }
    return nullptr;
}

NuConfigurationEntry* NuConfiguration::GetEntry(const char* name, bool dotted) const
{
    if (!name)
        return nullptr;
    const std::string_view path(name);
    // Cut at the last dot: "video.size.width" looks for the entry "width" in the section
    // "video.size". With dotted set, a name without a dot finds nothing; without it, the whole
    // name is looked up directly in each root.
    const size_t dot = path.rfind('.');
    if (dotted && dot == std::string_view::npos)
        return nullptr;
    NuConfigurationSection* const roots[] = { m_Root, m_DefaultRoot };
    for (NuConfigurationSection* root : roots) {
        if (!root)
            continue;
        NuConfigurationSection* section = dotted ? ResolvePath(root, path.substr(0, dot)) : root;
        // Moves on to the defaults rather than giving up. The fallback works per entry, so a main
        // section that exists but lacks the entry does not hide its default.
        if (!section)
            continue;
        if (NuConfigurationEntry* found = section->GetEntry(dotted ? name + dot + 1 : name))
            return found;
    }
    return nullptr;
}

NuConfigurationSection* NuConfiguration::CreateSubSection(const char* parent, const char* name)
{
    if (!name || !m_Root)
        return nullptr;
    // The parent has to exist already; unlike AddEntry, this does not create it.
    NuConfigurationSection* section = parent ? m_Root->GetSubSection(parent) : m_Root;
    return section ? section->CreateSubSection(name) : nullptr;
}

NuConfigurationSection* NuConfiguration::CreateDefaultSubSection(const char* parent, const char* name)
{
    if (!name)
        return nullptr;
    // Only a null parent may bring the default root into being. A named parent is looked up in the
    // existing defaults, and without any the result is null.
    if (!parent)
        return EnsureDefaultRoot()->CreateSubSection(name);
    NuConfigurationSection* section = m_DefaultRoot ? m_DefaultRoot->GetSubSection(parent) : nullptr;
    return section ? section->CreateSubSection(name) : nullptr;
}

int NuConfiguration::DeleteEntry(const char* section, const char* name)
{
    // Works on the main tree alone, so GetEntry may still find a default of the same name
    // afterwards.
    NuConfigurationSection* found = FindSection(section);
    return found ? found->DeleteEntry(name) : 0;
}

int NuConfiguration::DeleteSection(const char* section, const char* name)
{
    NuConfigurationSection* found = FindSection(section);
    return found ? found->DeleteSection(name) : 0;
}

NuConfigurationEntry* NuConfiguration::RemoveEntry(const char* section, const char* name)
{
    NuConfigurationSection* found = FindSection(section);
    return found ? found->RemoveEntry(name) : nullptr;
}

NuConfigurationSection* NuConfiguration::RemoveSection(const char* section, const char* name)
{
    NuConfigurationSection* found = FindSection(section);
    return found ? found->RemoveSection(name) : nullptr;
}

uint64_t NuConfiguration::GetNumberOfEntries() const
{
    return m_Root ? static_cast<uint64_t>(m_Root->GetNumberOfEntries()) : 0;
}

uint64_t NuConfiguration::GetNumberOfSubSections() const
{
    return m_Root ? static_cast<uint64_t>(m_Root->GetNumberOfSubSections()) : 0;
}

uint64_t NuConfiguration::GetNumberOfEntriesRecursive() const
{
    return m_Root ? static_cast<uint64_t>(m_Root->GetNumberOfEntriesRecursive()) : 0;
}

uint64_t NuConfiguration::GetNumberOfSubSectionsRecursive() const
{
    return m_Root ? static_cast<uint64_t>(m_Root->GetNumberOfSubSectionsRecursive()) : 0;
}

NuConfigurationSection::EntryIterator NuConfiguration::BeginEntries() const
{
    return m_Root ? m_Root->BeginChildEntry() : NuConfigurationSection::EntryIterator();
}

NuConfigurationSection::SectionIterator NuConfiguration::BeginSections() const
{
    return m_Root ? m_Root->BeginChildSection() : NuConfigurationSection::SectionIterator();
}

// Expects an iterator from BeginEntries and returns null after the last entry.
NuConfigurationEntry* NuConfiguration::GetNextEntry(NuConfigurationSection::EntryIterator& iterator) const
{
    return m_Root ? m_Root->GetNextChildEntry(iterator) : nullptr;
}

NuConfigurationSection* NuConfiguration::GetNextSection(NuConfigurationSection::SectionIterator& iterator) const
{
    return m_Root ? m_Root->GetNextChildSection(iterator) : nullptr;
}

int NuConfiguration::BuildFromMemory(const char* text, int* line, XString* error)
{
    if (!text || !m_Root)
        return 0;
    // Runs before the text is parsed, so the text must not belong to an entry of this tree. A null
    // text returns earlier and keeps the old contents.
    Clear();
    ConfigurationParser parser(m_Root);
    const int result = parser.Parse(text);
    // Set after success as well as failure, while the error text is written only on failure.
    if (line)
        *line = parser.LineNumber();
    if (!result && error)
        *error = parser.Error();
    return result;
}

int NuConfiguration::BuildFromFile(const char* path, int* line, XString* error)
{
    XString failure;
    char* text = ReadWholeFile(path, failure);
    // A file that cannot be read leaves both the current tree and *line as they were.
    if (!text) {
        if (error)
            *error = failure;
        return 0;
    }
    // The text is taken as a terminated string, so a zero byte inside the file ends the parsing
    // there.
    const int result = BuildFromMemory(text, line, error);
    delete[] text;
    return result;
}

int NuConfiguration::BuildFromDataFile(const char* path, XString* error) { return BuildFromFile(path, nullptr, error); }

int NuConfiguration::SaveToFile(const char* path) const
{
    if (!path || !m_Root)
        return 0;
    // Only the main tree is written, so values that exist just as defaults do not reach the file.
    const std::string text = WriteTree(m_Root, m_Indentation);
    // The data goes to a neighbouring file first, and the target is touched only by the rename. A
    // failed write therefore leaves the previous file intact.
    const std::string temporaryPath = std::string(path) + ".tmp";
    std::FILE* file = std::fopen(temporaryPath.c_str(), "wb");
    if (!file)
        return 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes buffered data and can fail by itself, so its result counts. It stands first
    // in the condition so that the file is closed even after a short write.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporaryPath.c_str(), path) != 0) {
        std::remove(temporaryPath.c_str());
        return 0;
    }
    return 1;
}

int NuConfiguration::SaveToDataFile(const char* path) const { return SaveToFile(path); }
