// Feeds arbitrary bytes to the bookmark store (Bookmarks.vtbf): the folders and their
// bookmarks are listed, and each change (a new folder, a new bookmark, a move, a delete)
// leaves every other folder and bookmark as it was.
#include "FuzzUtil.h"

#include "shell/uBookmarks.h"

namespace {

struct Snapshot {
    QList<QString> keys;
    QList<QString> titles;
    QList<QList<QString>> marks;  // "title\ncontents" per folder
};

Snapshot snapshot(const TBookmarkFileStore& store)
{
    Snapshot s;
    for (const TBookmarkFolder& f : store.Folders()) {
        s.keys << f.Key;
        s.titles << f.Title;
        QList<QString> m;
        for (const TBookmarkEntry& e : store.Bookmarks(f.Key))
            m << e.Title + QLatin1Char('\n') + e.Contents;
        s.marks << m;
        store.HasBookmark(f.Key, QStringLiteral("x"));
    }
    return s;
}

// Every folder of before other than skip is still there with the same title and bookmarks.
void keepsOthers(const Snapshot& before, const Snapshot& after, const QString& skip, const char* what)
{
    for (int i = 0; i < before.keys.size(); ++i) {
        if (before.keys[i] == skip)
            continue;
        const int j = after.keys.indexOf(before.keys[i]);
        if (j < 0 || after.titles[j] != before.titles[i] || after.marks[j] != before.marks[i])
            FuzzUtil::Fail(what);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    const QString file = WriteInput(QStringLiteral("Bookmarks.vtbf"), Bytes(data, size));
    TBookmarkFileStore store(file);
    const Snapshot first = snapshot(store);

    const BookmarkResult added = store.AddFolder(QStringLiteral("Fuzz Folder"));
    if (!added.Ok())
        return 0;
    const Snapshot withFolder = snapshot(store);
    keepsOthers(first, withFolder, QString(), "adding a folder changed another folder");

    if (store.AddBookmark(added.Key, QStringLiteral("Mark"), QStringLiteral("/tmp/x")).Ok()) {
        const Snapshot withMark = snapshot(store);
        keepsOthers(withFolder, withMark, added.Key, "adding a bookmark changed another folder");
        if (!store.HasBookmark(added.Key, QStringLiteral("mark")))
            Fail("an added bookmark is not listed");
    }
    if (!first.keys.isEmpty()) {
        const QString key = first.keys.first();
        const Snapshot before = snapshot(store);
        store.MoveFolder(key, 1);
        keepsOthers(before, snapshot(store), QString(), "moving a folder changed a folder");
        if (!first.marks.first().isEmpty()) {
            const Snapshot b2 = snapshot(store);
            store.MoveBookmark(key, first.marks.first().first().section(QLatin1Char('\n'), 0, 0), 1);
            keepsOthers(b2, snapshot(store), key, "moving a bookmark changed another folder");
        }
        const Snapshot b3 = snapshot(store);
        store.DeleteFolder(key);
        keepsOthers(b3, snapshot(store), key, "deleting a folder changed another folder");
    }
    return 0;
}
