/*
 * Reads a template file and merges it with the templates it inherits from into one element tree.
 * The bytes are read with a size cap and parsed into XmlNodes. A root named "inherited" makes
 * resolveInherited load the file named by ParentReport, resolve that file in turn, and then
 * overlay the child's changes on it with applyDelta. One Lineage travels through the whole
 * recursion. It holds the chain of paths for detecting loops and for error text, a flag saying
 * whether another file was named, and a single element budget that every file in the chain draws
 * from.
 */
#include "platform/report/fr3_inherited.h"

#include "platform/os/file_read.h"
#include "platform/report/report_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>

namespace report::detail {
namespace {

// resolveInherited loads another parent only while the path list holds at most four entries. The
// list starts with the template itself, so four parents at most; a fifth inherited file is used
// alone.
constexpr int kMaxParentDepth = 4;
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// A label holds tens of objects, a crowded one a few hundred. A template of more elements than
// this, its parents' counted in, is refused as soon as the parser reaches the one too many:
// each object costs time and memory on every label.
constexpr qsizetype kMaxObjects = 10000;

// Each scope checks its own children before descending into any of them, and the first match in
// that order wins. depth counts the extra levels searched, so depth 0 looks at direct children
// only.
XmlNode* findByName(XmlNode& scope, const QString& name, int depth) {
    for (auto& c : scope.children)
        if (const QString* n = c.attribute(u"Name"); n && *n == name)
            return &c;
    if (depth > 0)
        for (auto& c : scope.children)
            if (XmlNode* found = findByName(c, name, depth - 1))
                return found;
    return nullptr;
}

// Identifies an entry of a Datasets, Variables or Styles list. An entry without a Name is
// identified by its dataset alias.
QString itemKey(const XmlNode& item) {
    const QString name = string(item, u"Name");
    return name.isEmpty() ? dataSetAlias(item) : name;
}

// Applies the changes an inherited report stores over its parent's elements.
void applyDelta(XmlNode& target, const XmlNode& delta) {
    // Name and ParentReport are never copied, so the merged element keeps the parent's Name and
    // the result carries no ParentReport.
    for (const auto& [k, v] : delta.attributes)
        if (k != QLatin1String("Name") && k != QLatin1String("ParentReport"))
            target.setAttribute(k, v);
    for (const auto& child : delta.children) {
        if (child.name == QLatin1String("inherited")) {
            // A change for an element the parent lacks within that search depth is dropped without
            // error.
            if (XmlNode* t = findByName(target, string(child, u"Name"), 8))
                applyDelta(*t, child);
            continue;
        }
        // Elements match when their element names are equal and their Name attributes are equal,
        // or when neither has a Name.
        auto same =
            std::find_if(target.children.begin(), target.children.end(), [&](const XmlNode& c) {
                if (c.name != child.name)
                    return false;
                const QString* a = c.attribute(u"Name");
                const QString* b = child.attribute(u"Name");
                return (!a && !b) || (a && b && *a == *b);
            });
        const bool list = child.name == QLatin1String("Datasets") ||
                          child.name == QLatin1String("Variables") ||
                          child.name == QLatin1String("Styles");
        // A matching list is merged entry by entry instead of replaced. For example, if the
        // parent's Variables holds "Total" and the child's holds "Total" and "Tax", only "Tax" is
        // appended; the parent's "Total" stays as it was.
        if (same != target.children.end() && list) {
            for (const auto& item : child.children) {
                if (item.attribute(u"InheritedName"))
                    continue;
                const bool present = std::any_of(
                    same->children.begin(), same->children.end(),
                    [&](const XmlNode& existing) { return itemKey(existing) == itemKey(item); });
                if (!present)
                    same->children.push_back(item);
            }
        } else if (same != target.children.end()) {
            *same = child;
        } else {
            target.children.push_back(child);
        }
    }
}

// Drops deltas whose parent element is unknown.
void dropDeltas(XmlNode& node) {
    // Only direct children are removed.
    auto& c = node.children;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [](const XmlNode& x) { return x.name == QLatin1String("inherited"); }),
            c.end());
}

// The bytes of a template file, or nothing with the reason in `problem`.
} // namespace

// A null problem pointer is allowed and then no reason is produced. EACCES is told apart from
// other open failures so that a missing permission gets its own message.
std::optional<QByteArray> readTemplateBytes(const QString& path, QString* problem) {
    using Problem = os::FileRead::Problem;
    os::FileRead r = os::readRegularFile(path, kMaxFileSize);
    if (r.ok())
        return std::move(r.bytes);
    if (problem) {
        switch (r.problem) {
        case Problem::OpenFailed:
            *problem = r.error == EACCES ? QStringLiteral("dosyayı okuma izni yok")
                                         : QStringLiteral("dosya açılamadı");
            break;
        case Problem::NotRegular:
            *problem = QStringLiteral("normal bir dosya değil");
            break;
        case Problem::TooBig:
            *problem = QStringLiteral("dosya çok büyük");
            break;
        case Problem::None:
        case Problem::ReadFailed:
            *problem = QStringLiteral("dosya okunamadı");
            break;
        }
    }
    return std::nullopt;
}

namespace {

// The files one template is read from: the template, then each parent it is inherited from.
struct Lineage {
    // Paths are appended before a file is parsed, so a file's own path is already present when its
    // parent is looked up.
    QStringList paths;       // the template's own name first
    bool otherFiles = false; // a parent is named, found or not
    // The same counter is handed to parseXml for every file in the chain, so the element limit
    // covers the template and all its parents together.
    qsizetype elementsLeft = kMaxObjects;
};

// The file a path names, whether it exists or not.
QString fileIdentity(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A file of the lineage as an error names it: beside the template by its name alone.
QString shownName(const QString& path, const Lineage& lineage) {
    const QFileInfo info(path);
    const QFileInfo top(lineage.paths.front());
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(top.absolutePath())
               ? info.fileName()
               : QDir::cleanPath(info.absoluteFilePath());
}

// "A.fr3 → B.fr3 → ..." for the files of the lineage, then `last` when given.
QString lineageText(const Lineage& lineage, const QString& last = {}) {
    QStringList names;
    for (const QString& path : lineage.paths)
        names << shownName(path, lineage);
    if (!last.isEmpty())
        names << shownName(last, lineage);
    return names.join(QStringLiteral(" → "));
}

XmlNode loadTree(const QByteArray& bytes, const QString& fileName, Lineage& lineage);

XmlNode resolveInherited(XmlNode root, const QString& fileName, Lineage& lineage) {
    // A relative ParentReport is resolved against the directory of the file that names it, not
    // against the working directory.
    const QString parentName = string(root, u"ParentReport");
    if (!parentName.isEmpty()) {
        const QString path = QDir::isAbsolutePath(parentName)
                                 ? parentName
                                 : QFileInfo(fileName).dir().filePath(parentName);
        // The flag is set before the parent is found or read, so naming a parent at all keeps
        // readTemplate from caching the result.
        lineage.otherFiles = true;
        const QString id = fileIdentity(path);
        // The parent is compared with every file already in the chain. The error text lists the
        // chain and ends with the earlier file that closes the loop.
        for (const QString& earlier : lineage.paths)
            if (fileIdentity(earlier) == id)
                throw ReportError(lineage.paths.front(),
                                  QStringLiteral("ParentReport zinciri kendi üzerine dönüyor: %1")
                                      .arg(lineageText(lineage, earlier)));
        // A parent that is too deep, missing or unreadable is not an error: the code falls through
        // and this file is used on its own.
        if (lineage.paths.size() <= kMaxParentDepth) {
            if (const auto bytes = readTemplateBytes(path)) {
                lineage.paths << path;
                // The parent is resolved fully, through its own parents, before this file's
                // changes are applied. The most distant ancestor is therefore the base, and each
                // file nearer the template overlays it in turn.
                XmlNode parent = loadTree(*bytes, path, lineage);
                applyDelta(parent, root);
                return parent;
            }
        }
    }
    // Changes with nothing to apply to are dropped, and the root is renamed so that it reads as an
    // ordinary report.
    dropDeltas(root);
    root.name = QStringLiteral("TfrxReport");
    return root;
}

XmlNode loadTree(const QByteArray& bytes, const QString& fileName, Lineage& lineage) {
    const QString text = decodeTemplateText(bytes, fileName);
    XmlNode root;
    try {
        root = parseXml(text, fileName, lineage.elementsLeft);
    } catch (const TooManyElements& e) {
        if (lineage.paths.size() == 1)
            throw ReportError(fileName, QStringLiteral("%1: şablonda %2'den fazla nesne var")
                                            .arg(positionText(e.line, e.column))
                                            .arg(kMaxObjects));
        throw ReportError(lineage.paths.front(),
                          QStringLiteral("şablonda, üst şablonlarıyla birlikte, %1'den fazla "
                                         "nesne var: %2")
                              .arg(kMaxObjects)
                              .arg(lineageText(lineage)));
    }
    if (root.name == QLatin1String("inherited"))
        return resolveInherited(std::move(root), fileName, lineage);
    // Any other root element means the text is not a template.
    if (root.name != QLatin1String("TfrxReport"))
        throw ReportError(fileName, QStringLiteral("%1: rapor şablonu değil, beklenmeyen öğe <%2>")
                                        .arg(positionText(root.line, root.column), root.name));
    return root;
}

} // namespace

// The chain starts with this file's own name.
XmlNode loadTemplateTree(const QByteArray& bytes, const QString& fileName, bool& otherFiles) {
    Lineage lineage{{fileName}};
    XmlNode root = loadTree(bytes, fileName, lineage);
    otherFiles = lineage.otherFiles;
    return root;
}

} // namespace report::detail
