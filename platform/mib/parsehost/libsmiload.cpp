#include "platform/mib/parsehost/libsmiload.h"

#include "platform/mib/wire.h"

// smi.h names a parameter "class", which C++ does not allow.
#define class smi_class
#include <smi.h>
#undef class

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace tavrel::mib::host {

namespace {

// libsmi's error handler takes no context pointer: the messages of the one load this process
// makes are gathered here.
std::vector<std::string> g_messages;

bool isTag(const char *tag, const char *name)
{
    return tag && std::strcmp(tag, name) == 0;
}

// A load fails on every error (severity 0 or 1), and on lost imports and unknown types, after
// which the module "loads" with its types missing.
void collectMessage(char *path, int line, int severity, char *msg, char *tag)
{
    if (severity > 1 && !isTag(tag, "import-failed") && !isTag(tag, "type-unknown"))
        return;
    // "<file>:<line>: <text>"; messages about a whole file name it in their text already.
    std::string s;
    if (path && *path) {
        s = path;
        if (line > 0)
            s += ':' + std::to_string(line);
        s += ": ";
    }
    s += msg ? msg : "";
    g_messages.push_back(std::move(s));
}

std::string oidText(const SmiNode *n)
{
    std::string s;
    for (unsigned i = 0; i < n->oidlen; ++i) {
        if (i)
            s += '.';
        s += std::to_string(n->oid[i]);
    }
    return s;
}

int accessCode(const SmiNode *n)
{
    switch (n->nodekind) {
    case SMI_NODEKIND_SCALAR:
    case SMI_NODEKIND_COLUMN:
    case SMI_NODEKIND_TABLE:
    case SMI_NODEKIND_ROW:
        break;
    default:
        return wire::AccessNoObject;
    }
    switch (n->access) {
    case SMI_ACCESS_NOT_ACCESSIBLE:
    case SMI_ACCESS_NOTIFY: // sent in notifications only: it cannot be polled
        return wire::AccessNotAccessible;
    case SMI_ACCESS_READ_ONLY:
        return wire::AccessReadOnly;
    case SMI_ACCESS_READ_WRITE: // read-write, read-create, and SMIv1 write-only
        return wire::AccessReadWrite;
    default:
        return wire::AccessNoObject;
    }
}

std::string valueText(const SmiValue &v)
{
    switch (v.basetype) {
    case SMI_BASETYPE_INTEGER32:
    case SMI_BASETYPE_ENUM:
        return std::to_string(v.value.integer32);
    case SMI_BASETYPE_UNSIGNED32:
    case SMI_BASETYPE_BITS:
        return std::to_string(v.value.unsigned32);
    case SMI_BASETYPE_INTEGER64:
        return std::to_string(v.value.integer64);
    case SMI_BASETYPE_UNSIGNED64:
        return std::to_string(v.value.unsigned64);
    default:
        return std::to_string(v.value.integer32);
    }
}

// The built-in types under the names a MIB writes them with.
std::string typeName(const char *name)
{
    static const struct {
        const char *libsmi;
        const char *asn1;
    } names[] = {{"OctetString", "OCTET STRING"},
                 {"ObjectIdentifier", "OBJECT IDENTIFIER"},
                 {"Enumeration", "INTEGER"},
                 {"Bits", "BITS"}};
    for (const auto &n : names) {
        if (std::strcmp(name, n.libsmi) == 0)
            return n.asn1;
    }
    return name;
}

// A type as a MIB writes it: a named type by its name, a refined one as its parent with the
// restriction ("DisplayString (SIZE (0..255))", "Integer32 (1..100)"), an enumeration or bit
// set with its members ("INTEGER { up(1), down(2) }").
std::string renderType(SmiType *t, int depth = 0)
{
    if (!t || depth > 16)
        return std::string();
    if (t->name)
        return typeName(t->name);
    SmiType *parent = smiGetParentType(t);
    const std::string base = renderType(parent, depth + 1);
    if (t->basetype == SMI_BASETYPE_ENUM || t->basetype == SMI_BASETYPE_BITS) {
        std::string s = base.empty() ? (t->basetype == SMI_BASETYPE_BITS ? "BITS" : "INTEGER")
                                     : base;
        s += " { ";
        bool first = true;
        for (SmiNamedNumber *nn = smiGetFirstNamedNumber(t); nn; nn = smiGetNextNamedNumber(nn)) {
            if (!first)
                s += ", ";
            first = false;
            s += nn->name ? nn->name : "";
            s += '(' + valueText(nn->value) + ')';
        }
        return s + " }";
    }
    std::string ranges;
    for (SmiRange *r = smiGetFirstRange(t); r; r = smiGetNextRange(r)) {
        if (!ranges.empty())
            ranges += " | ";
        const std::string lo = valueText(r->minValue);
        const std::string hi = valueText(r->maxValue);
        ranges += lo == hi ? lo : lo + ".." + hi;
    }
    if (ranges.empty())
        return base;
    if (t->basetype == SMI_BASETYPE_OCTETSTRING)
        return base + " (SIZE (" + ranges + "))";
    return base + " (" + ranges + ")";
}

// A row's type is the SEQUENCE its MIB names after the row ("AcmeEntry" for acmeEntry); the
// parser keeps no type for it.
std::string rowTypeName(SmiNode *row)
{
    std::string s = renderType(smiGetNodeType(row));
    if (s.empty() && row->name) {
        s = row->name;
        s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

std::string syntaxText(SmiNode *n)
{
    if (n->nodekind == SMI_NODEKIND_ROW)
        return rowTypeName(n);
    if (n->nodekind == SMI_NODEKIND_TABLE) {
        for (SmiNode *c = smiGetFirstChildNode(n); c; c = smiGetNextChildNode(c)) {
            if (c->nodekind == SMI_NODEKIND_ROW)
                return "SEQUENCE OF " + rowTypeName(c);
        }
        return std::string();
    }
    return renderType(smiGetNodeType(n));
}

void writeNodes(std::FILE *out, const std::set<std::string> &ownPaths)
{
    std::vector<SmiNode *> stack;
    for (const char *root : {"joint-iso-ccitt", "iso", "ccitt"}) {
        if (SmiNode *n = smiGetNode(nullptr, root); n && n->oidlen == 1)
            stack.push_back(n);
    }
    std::string buf;
    std::vector<SmiNode *> children;
    while (!stack.empty()) {
        SmiNode *n = stack.back();
        stack.pop_back();
        // Nodes of a module left broken by a syntax error have no OID: skipped with their
        // children, which could not be placed either.
        if (!n->oid || n->oidlen == 0)
            continue;
        if (n->name) {
            const SmiModule *m = smiGetNodeModule(n);
            const bool own = m && m->path && ownPaths.count(m->path);
            const std::string oid = oidText(n);
            if (own) {
                const std::string access = std::to_string(accessCode(n));
                const std::string syntax = syntaxText(n);
                wire::appendRecord(buf, wire::Node,
                                   {oid, n->name, access, n->description ? n->description : "",
                                    syntax, "1"});
            } else {
                wire::appendRecord(buf, wire::Node, {oid, n->name, "", "", "", "0"});
            }
            if (buf.size() > 1 << 16) {
                std::fwrite(buf.data(), 1, buf.size(), out);
                buf.clear();
            }
        }
        children.clear();
        for (SmiNode *c = smiGetFirstChildNode(n); c; c = smiGetNextChildNode(c))
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    wire::appendRecord(buf, wire::End, {});
    std::fwrite(buf.data(), 1, buf.size(), out);
    std::fflush(out);
}

} // namespace

int loadAndDescribe(const std::string &searchPath, const std::vector<std::string> &files,
                    std::FILE *out)
{
    // No tag: no configuration file is read. The search path is set explicitly, so SMIPATH
    // does not decide which modules are found.
    smiInit(nullptr);
    smiSetPath(searchPath.c_str());
    smiSetFlags(smiGetFlags() | SMI_FLAG_ERRORS);
    smiSetErrorLevel(3);
    smiSetErrorHandler(collectMessage);

    std::set<std::string> ownPaths;
    bool failed = false;
    for (const std::string &f : files) {
        const std::size_t before = g_messages.size();
        const char *module = smiLoadModule(f.c_str());
        if (!module && g_messages.size() == before)
            g_messages.push_back(f + ": the file could not be loaded");
        if (!module || g_messages.size() != before)
            failed = true;
        ownPaths.insert(f);
    }

    std::string buf;
    for (const std::string &m : g_messages)
        wire::appendRecord(buf, wire::Error, {m});
    wire::appendRecord(buf, wire::Result, {failed ? wire::ResultFailed : wire::ResultOk});
    std::fwrite(buf.data(), 1, buf.size(), out);
    std::fflush(out);

    writeNodes(out, ownPaths);
    smiExit();
    return failed ? 1 : 0;
}

} // namespace tavrel::mib::host
