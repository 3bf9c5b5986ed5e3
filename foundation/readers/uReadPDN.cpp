// Paint.NET documents: an XML header, a .NET binary-serialised object graph describing the
// document and its layers, then each layer's pixels as chunked gzip blocks. The layers are
// flattened bottom-up with their visibility, opacity and blend mode.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <QHash>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

using namespace ReaderDetail;

namespace {

// Nested values recurse through readRecord, readClass or readArray, and readValues, so this bounds
// the stack depth that input can cause.
constexpr int kMaxDepth = 64;
// Applies to the product of all dimensions of an array, 1048576 elements.
constexpr qint64 kMaxArrayLength = qint64(1) << 20;

// One value of the serialised graph: a primitive, a string (index into the string table),
// a reference by object id, an object (index into the object table) or a null.
struct Value {
    // NullRun exists only between readRecord and its caller: readValues expands it and does not
    // store it.
    enum Kind : quint8 { Null, Int, Float, Str, Ref, Obj, NullRun } kind = Null;
    qint64 i = 0; // Int value, string/object index, referenced id or null-run length
    double f = 0;
};

// The member list of a class, shared by all objects that name the same layout id. Entry i of
// members, types and prims describes the same member, and also entry i of an object's values.
struct Layout {
    QString name;
    std::vector<QString> members;
    std::vector<quint8> types;  // binary type per member; empty when the record has none
    std::vector<quint8> prims;  // primitive code for types 0 and 7
};

struct Object {
    enum Kind : quint8 { Class, String, Array } kind = Class;
    int layout = -1;
    // For a class this has one entry per member once it has been read. For an array it can be
    // shorter than length, so check the index against size() before use.
    std::vector<Value> values; // members, or array elements (trailing nulls may be left out)
    qint64 length = 0;         // declared array length
};

// Call parse() first; it fills the object and layout tables, and the lookups then walk them.
// Lookups return pointers into those tables, which stay valid because nothing is added after
// parsing. References are kept as ids and resolved only in deref(), so forward references and
// cycles need no special handling.
class Nrbf {
public:
    explicit Nrbf(const QByteArray& data, qint64 pos) : c_(data, pos) {}

    // Holds the first failure, set when parse() returns false.
    QString error;
    qint32 rootId = 0;
    // Offset just after the end record, where the pixel blocks begin. Set only on success.
    qint64 endPos = 0;

    bool parse()
    {
        if (c_.u8() != 0)
            return fail(QStringLiteral("missing stream header"));
        rootId = c_.i32le();
        c_.i32le();
        const qint32 major = c_.i32le(), minor = c_.i32le();
        if (!c_.ok() || major != 1 || minor != 0)
            return fail(QStringLiteral("bad stream header"));
        for (;;) {
            if (c_.left() < 1)
                return fail(QStringLiteral("truncated object stream"));
            // The end marker is looked at without consuming it, because any other byte must still
            // be there for readRecord to take as its record type.
            if (c_.data()[c_.pos()] == 11) {
                c_.skip(1);
                endPos = c_.pos();
                return true;
            }
            // The top-level value itself is dropped. Objects it defined remain in the tables and
            // are found later by id.
            Value v;
            if (!readRecord(v))
                return false;
        }
    }

    // Accepts null, and gives null for plain values and for ids that no record defined. A lookup
    // chain can therefore run to its end and be tested once.
    const Object* deref(const Value* v) const
    {
        if (!v)
            return nullptr;
        if (v->kind == Value::Obj)
            return &objects_[size_t(v->i)];
        if (v->kind == Value::Ref) {
            auto it = byId_.constFind(qint32(v->i));
            return it == byId_.constEnd() ? nullptr : &objects_[size_t(*it)];
        }
        return nullptr;
    }
    const Object* object(qint32 id) const
    {
        auto it = byId_.constFind(id);
        return it == byId_.constEnd() ? nullptr : &objects_[size_t(*it)];
    }
    QString className(const Object* o) const
    {
        // Anything that is not a class object gives an empty name, so comparing the result with an
        // expected name also covers null, strings and arrays.
        return o && o->kind == Object::Class ? layouts_[size_t(o->layout)].name : QString();
    }
    // Member by name: an exact match first, else the part after the last '+'.
    const Value* member(const Object* o, const QString& name) const
    {
        // Null is accepted so that the result of a failed deref() can be passed straight in.
        if (!o || o->kind != Object::Class)
            return nullptr;
        const auto& names = layouts_[size_t(o->layout)].members;
        for (size_t i = 0; i < names.size() && i < o->values.size(); ++i)
            if (names[i] == name)
                return &o->values[i];
        // Runs only after every exact match has failed, so a class's own "width" wins over an
        // inherited "Layer+width". With no own "width", the inherited one is returned.
        for (size_t i = 0; i < names.size() && i < o->values.size(); ++i) {
            const qsizetype plus = names[i].lastIndexOf(QLatin1Char('+'));
            if (plus >= 0 && QStringView(names[i]).mid(plus + 1) == name)
                return &o->values[i];
        }
        return nullptr;
    }
    // Gives nothing for a missing member or one of another kind. Callers choose with value_or()
    // whether absence means a default or a refusal.
    std::optional<qint64> integer(const Object* o, const QString& name) const
    {
        const Value* v = member(o, name);
        if (!v || v->kind != Value::Int)
            return std::nullopt;
        return v->i;
    }

private:
    // Keeps the first message, since it is closest to the cause, and returns false so that callers
    // can return the call directly.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // A null out still consumes the text, which is how unneeded names are stepped over.
    bool readString(QString* out)
    {
        quint32 len = 0;
        // The length comes in groups of 7 bits, lowest first, with the high bit set while more
        // follow: 0xAC 0x02 gives 44 + (2 << 7) = 300. A sixth byte is refused, as its shift would
        // exceed the 32-bit length.
        for (int shift = 0;; shift += 7) {
            if (shift > 28)
                return fail(QStringLiteral("bad string length"));
            const quint8 b = c_.u8();
            len |= quint32(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        const uchar* p = c_.take(len);
        if (!p)
            return fail(QStringLiteral("truncated string"));
        if (out)
            *out = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(len));
        return true;
    }

    // Reads a bare value whose type code is already known. Every case must consume exactly the
    // bytes of its type, even when the value is of no use, or all later records would be read from
    // the wrong place.
    bool readPrimitive(int code, Value& v)
    {
        v = Value();
        switch (code) {
        case 1: v.kind = Value::Int; v.i = c_.u8() != 0; break;
        case 2: v.kind = Value::Int; v.i = c_.u8(); break;
        case 10: v.kind = Value::Int; v.i = qint8(c_.u8()); break;
        case 3: {
            const quint8 lead = c_.u8();
            // A UTF-8 character takes 1 to 4 bytes, told by its lead byte: 0xC3 means one more
            // follows. Only the lead byte is kept as the value.
            c_.skip(lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3);
            v.kind = Value::Int;
            v.i = lead;
            break;
        }
        case 5:
            // Stored as text. It is consumed but not kept, so the value stays Null.
            if (!readString(nullptr))
                return false;
            break;
        case 6: {
            const quint64 bits = c_.u64le();
            v.kind = Value::Float;
            memcpy(&v.f, &bits, 8);
            break;
        }
        case 7: v.kind = Value::Int; v.i = qint16(c_.u16le()); break;
        case 8: v.kind = Value::Int; v.i = c_.i32le(); break;
        case 9:
        case 12:
        case 13:
        case 16: v.kind = Value::Int; v.i = c_.i64le(); break;
        case 11: {
            const quint32 bits = c_.u32le();
            float f;
            memcpy(&f, &bits, 4);
            v.kind = Value::Float;
            v.f = f;
            break;
        }
        case 14: v.kind = Value::Int; v.i = c_.u16le(); break;
        case 15: v.kind = Value::Int; v.i = c_.u32le(); break;
        case 17: break;
        case 18: {
            QString s;
            if (!readString(&s))
                return false;
            v.kind = Value::Str;
            // The index is taken before the push, so it points at the string about to be added.
            v.i = qint64(strings_.size());
            strings_.push_back(s);
            break;
        }
        default: return fail(QStringLiteral("unknown primitive type %1").arg(code));
        }
        return c_.ok() || fail(QStringLiteral("truncated object stream"));
    }

    // Class objects, strings and arrays share one id space, and an id may be defined only once;
    // otherwise a reference would be ambiguous.
    bool define(qint32 id, size_t index)
    {
        if (byId_.contains(id))
            return fail(QStringLiteral("duplicate object id"));
        byId_.insert(id, int(index));
        return true;
    }

    // Returns an index and not a pointer, because the object table is a vector and moves when
    // nested records add to it.
    size_t newObject(Object::Kind kind)
    {
        objects_.emplace_back();
        objects_.back().kind = kind;
        return objects_.size() - 1;
    }

    bool readClassInfo(Layout& l, qint32& id)
    {
        id = c_.i32le();
        if (!readString(&l.name))
            return false;
        const qint64 count = c_.i32le();
        // Each member name takes at least its length byte, so a count above the bytes left cannot
        // be real. Checking here keeps the resize below in proportion to the input.
        if (!c_.ok() || count < 0 || count > c_.left())
            return fail(QStringLiteral("bad member count"));
        l.members.resize(size_t(count));
        for (auto& m : l.members)
            if (!readString(&m))
                return false;
        return true;
    }

    // The stream holds all type bytes first and then the extra data of those types that have any,
    // hence two loops over the members.
    bool readTypeInfo(Layout& l)
    {
        const size_t n = l.members.size();
        l.types.resize(n);
        l.prims.assign(n, 0);
        for (auto& t : l.types) {
            t = c_.u8();
            if (t > 7)
                return fail(QStringLiteral("unknown member type"));
        }
        for (size_t i = 0; i < n; ++i) {
            switch (l.types[i]) {
            case 0:
            case 7:
                l.prims[i] = c_.u8();
                // A member of the null type takes no bytes; no writer declares one, and
                // allowing it would let a few bytes stand for any number of values.
                if (l.prims[i] == 17)
                    return fail(QStringLiteral("member of the null type"));
                break;
            case 3:
                if (!readString(nullptr))
                    return false;
                break;
            case 4:
                if (!readString(nullptr))
                    return false;
                // This type carries a library id after its class name; type 3 has the name alone.
                c_.i32le();
                break;
            default: break;
            }
        }
        return c_.ok() || fail(QStringLiteral("truncated object stream"));
    }

    // Reads `count` values into obj.values; typed members of primitive type are bare.
    bool readValues(size_t objIndex, qint64 count, const Layout* typed, int itemPrim)
    {
        // filled is the position in the object, while values.size() may lag behind it when nulls
        // are skipped in an array.
        qint64 filled = 0;
        while (filled < count) {
            Value v;
            // Only members of type 0 are stored bare. Other members, and all members of a layout
            // without type data, are full records with their own type byte. For arrays typed is
            // null and itemPrim decides, with -1 meaning records.
            const int prim = typed && !typed->types.empty() && typed->types[size_t(filled)] == 0
                ? typed->prims[size_t(filled)]
                : itemPrim;
            if (prim >= 0) {
                if (!readPrimitive(prim, v))
                    return false;
            } else if (!readRecord(v)) {
                return false;
            }
            if (v.kind == Value::NullRun) {
                // Written as a subtraction from what remains, so that a run cannot carry filled
                // past count.
                if (v.i > count - filled)
                    return fail(QStringLiteral("null run past the end"));
                filled += v.i;
                continue;
            }
            // Fetched again for each value: the readRecord call above may have grown objects_ and
            // moved its elements.
            auto& vals = objects_[objIndex].values;
            // Nulls skipped earlier are filled in here so that the new value lands at its own
            // index. An array of object, two nulls, object, null ends with 4 values and a length
            // of 5; leaving out the tail means a long null run costs no memory.
            if (v.kind != Value::Null || typed)
                vals.resize(size_t(filled), Value());
            if (v.kind != Value::Null || typed)
                vals.push_back(v);
            ++filled;
        }
        // Covers a null run at the end of a class, so that each member has its value.
        if (typed)
            objects_[objIndex].values.resize(size_t(count), Value());
        return true;
    }

    // Type 1 reuses the layout of an earlier class record. The others bring a new one: 4 and 5 add
    // member types, and 3 and 5 end with a library id.
    bool readClass(int type, Value& out)
    {
        Layout l;
        qint32 id = 0;
        int layoutIndex;
        if (type == 1) {
            id = c_.i32le();
            const qint32 meta = c_.i32le();
            // Layouts are keyed by the id of the object that introduced them, so meta is an object
            // id and not an index into the layout table.
            auto it = layoutById_.constFind(meta);
            if (!c_.ok() || it == layoutById_.constEnd())
                return fail(QStringLiteral("class refers to an unknown layout"));
            layoutIndex = *it;
        } else {
            if (!readClassInfo(l, id))
                return false;
            // The order is set by the stream: names, then types, then the library id. Swapping
            // these reads would put every later value out of step.
            if (type == 4 || type == 5)
                if (!readTypeInfo(l))
                    return false;
            if (type == 3 || type == 5)
                c_.i32le();
            if (!c_.ok())
                return fail(QStringLiteral("truncated object stream"));
            layouts_.push_back(std::move(l));
            layoutIndex = int(layouts_.size() - 1);
            if (layoutById_.contains(id))
                return fail(QStringLiteral("duplicate object id"));
            layoutById_.insert(id, layoutIndex);
        }
        // The object gets its index and id before its members are read, because nested records add
        // objects of their own.
        const size_t index = newObject(Object::Class);
        objects_[index].layout = layoutIndex;
        if (!define(id, index))
            return false;
        // The layout table is a deque: nested records may add layouts without moving this one.
        const Layout& shape = layouts_[size_t(layoutIndex)];
        if (!readValues(index, qint64(shape.members.size()), &shape, -1))
            return false;
        out.kind = Value::Obj;
        out.i = qint64(index);
        return true;
    }

    // Type 7 describes its own shape and item type. The other three give only an id and a length,
    // and type 15 adds a primitive code.
    bool readArray(int type, Value& out)
    {
        const qint32 id = c_.i32le();
        qint64 length = 0;
        int itemPrim = -1;
        if (type == 7) {
            const int kind = c_.u8();
            const qint32 rank = c_.i32le();
            if (!c_.ok() || kind > 5 || rank < 1 || rank > 32)
                return fail(QStringLiteral("bad array shape"));
            length = 1;
            for (int r = 0; r < rank; ++r) {
                const qint32 len = c_.i32le();
                if (len < 0)
                    return fail(QStringLiteral("bad array length"));
                // Dimensions are multiplied into one flat count, so 3 x 4 reads 12 elements.
                // Checking after each factor keeps the product below 2^51, well within 64 bits.
                length *= len;
                if (length > kMaxArrayLength)
                    return fail(QStringLiteral("array too long"));
            }
            // These kinds also store a 32-bit lower bound for each dimension. The bounds have no
            // effect on how many elements follow.
            if (kind >= 3)
                c_.skip(4 * qint64(rank));
            const int itemType = c_.u8();
            if (itemType > 7)
                return fail(QStringLiteral("unknown item type"));
            if (itemType == 0 || itemType == 7) {
                itemPrim = c_.u8();
                if (itemPrim == 17)
                    return fail(QStringLiteral("array of the null type"));
            }
            else if (itemType == 3 || itemType == 4) {
                if (!readString(nullptr))
                    return false;
                if (itemType == 4)
                    c_.i32le();
            }
            if (itemType == 7)
                itemPrim = -1; // elements are primitive-array records
        } else {
            length = c_.i32le();
            if (length < 0 || length > kMaxArrayLength)
                return fail(QStringLiteral("bad array length"));
            if (type == 15) {
                itemPrim = c_.u8();
                // The code indexes the size table below, so it must be in range before it gets
                // there.
                if (itemPrim == 17 || itemPrim < 1 || itemPrim > 18 || itemPrim == 4)
                    return fail(QStringLiteral("bad primitive array type"));
            }
        }
        if (!c_.ok())
            return fail(QStringLiteral("truncated object stream"));
        // Every element takes at least one byte unless a null run covers it.
        if (itemPrim >= 0 && length > c_.left())
            return fail(QStringLiteral("truncated array"));
        const size_t index = newObject(Object::Array);
        objects_[index].length = length;
        if (!define(id, index))
            return false;
        if (type == 15) {
            // Primitive arrays are never needed: step over them.
            static const int sizes[19] = {0, 1, 1, 0, 0, 0, 8, 2, 4, 8, 1, 4, 8, 8, 2, 4, 8, 0, 0};
            // A zero entry means the element has no fixed width, so each one has to be read to
            // find where the next begins.
            if (sizes[itemPrim] > 0) {
                if (!c_.skip(length * sizes[itemPrim]))
                    return fail(QStringLiteral("truncated array"));
            } else {
                const size_t keep = strings_.size();
                for (qint64 i = 0; i < length; ++i) {
                    Value v;
                    if (!readPrimitive(itemPrim, v))
                        return false;
                    // Drops any string that readPrimitive just added, so that a skipped array does
                    // not fill the string table.
                    strings_.resize(keep);
                }
            }
        } else if (!readValues(index, length, nullptr, itemPrim)) {
            return false;
        }
        out.kind = Value::Obj;
        out.i = qint64(index);
        return true;
    }

    bool readRecord(Value& v)
    {
        // Tested before the increment, so a refused call leaves the depth unchanged. Library
        // records are handled in the loop below and do not count as nesting.
        if (depth_ >= kMaxDepth)
            return fail(QStringLiteral("objects nested too deeply"));
        // Lowers the depth again on every way out, including the many early returns.
        struct Guard {
            int& d;
            ~Guard() { --d; }
        } guard{++depth_};
        for (;;) {
            const int type = c_.u8();
            if (!c_.ok())
                return fail(QStringLiteral("truncated object stream"));
            v = Value();
            switch (type) {
            case 12: // library: precedes the value it belongs to
                c_.i32le();
                if (!readString(nullptr))
                    return false;
                // A library record is not a value, so the loop goes on to the record that follows
                // it. Returning here would give the caller an empty member and shift the rest.
                continue;
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: return readClass(type, v);
            case 6: {
                const qint32 id = c_.i32le();
                // The text is read past, not stored in the object. The id is still registered, so
                // that references to it resolve and duplicates are noticed.
                const size_t index = newObject(Object::String);
                QString s;
                if (!readString(&s) || !define(id, index))
                    return false;
                v.kind = Value::Obj;
                v.i = qint64(index);
                return true;
            }
            case 7:
            case 15:
            case 16:
            case 17: return readArray(type, v);
            // Here the primitive code is in the stream itself, unlike bare members, whose code
            // comes from the layout.
            case 8: return readPrimitive(c_.u8(), v);
            case 9:
                v.kind = Value::Ref;
                v.i = c_.i32le();
                return c_.ok() || fail(QStringLiteral("truncated object stream"));
            // v was reset above and is already Null.
            case 10: return true;
            case 13:
            case 14: {
                // Two encodings of the same run: the count is one byte or 32 bits.
                const qint64 n = type == 13 ? c_.u8() : c_.i32le();
                if (!c_.ok() || n < 0)
                    return fail(QStringLiteral("bad null run"));
                v.kind = Value::NullRun;
                v.i = n;
                return true;
            }
            default: return fail(QStringLiteral("unknown record type %1").arg(type));
            }
        }
    }

    ByteCursor c_;
    int depth_ = 0;
    std::vector<Object> objects_;
    std::deque<Layout> layouts_;
    std::vector<QString> strings_;
    QHash<qint32, int> byId_;
    QHash<qint32, int> layoutById_;
};

// The order is significant: stored blend numbers 0 to 13 are cast straight to this type, and
// blendFromName uses it as the index into its name list.
enum class Blend { Normal, Multiply, Additive, ColorBurn, ColorDodge, Reflect, Glow, Overlay, Difference, Negation, Lighten, Darken, Screen, Xor };

// Works on a class name, keeping the part after the last '+' without its "BlendOp" ending:
// "Ops+MultiplyBlendOp" gives Multiply. An empty or unknown name gives Normal.
Blend blendFromName(QString stem)
{
    static const char* names[] = {"Normal", "Multiply", "Additive", "ColorBurn", "ColorDodge", "Reflect", "Glow",
                                  "Overlay", "Difference", "Negation", "Lighten", "Darken", "Screen", "Xor"};
    const qsizetype plus = stem.lastIndexOf(QLatin1Char('+'));
    if (plus >= 0)
        stem = stem.mid(plus + 1);
    if (stem.endsWith(QLatin1String("BlendOp")))
        stem.chop(7);
    // The bound must match both the name list and Blend, which have 14 entries in the same order.
    for (int i = 0; i < 14; ++i)
        if (stem == QLatin1String(names[i]))
            return Blend(i);
    return Blend::Normal;
}

// A is the canvas channel and B the layer channel, both from 0 to 1; a8 and b8 are the same two as
// bytes, needed for Xor. Alpha plays no part here, as composite() weighs the result.
double blendChannel(Blend m, double A, double B, int a8, int b8)
{
    switch (m) {
    case Blend::Normal: return B;
    case Blend::Multiply: return A * B;
    case Blend::Additive: return std::min(A + B, 1.0);
    // The test for 0 avoids a division by zero; the next three modes guard their divisors
    // likewise. With A = 0.8 and B = 0.5 the result is 1 - 0.2 / 0.5 = 0.6.
    case Blend::ColorBurn: return B == 0 ? 0 : std::max(1 - (1 - A) / B, 0.0);
    case Blend::ColorDodge: return B == 1 ? 1 : std::min(A / (1 - B), 1.0);
    case Blend::Reflect: return B == 1 ? 1 : std::min(A * A / (1 - B), 1.0);
    case Blend::Glow: return A == 1 ? 1 : std::min(B * B / (1 - A), 1.0);
    // The canvas channel picks the branch: dark values are multiplied, light ones screened. Both
    // give B at A = 0.5, so there is no jump.
    case Blend::Overlay: return A < 0.5 ? 2 * A * B : 1 - 2 * (1 - A) * (1 - B);
    case Blend::Difference: return std::abs(A - B);
    case Blend::Negation: return 1 - std::abs(1 - A - B);
    case Blend::Lighten: return std::max(A, B);
    case Blend::Darken: return std::min(A, B);
    case Blend::Screen: return A + B - A * B;
    case Blend::Xor: return (a8 ^ b8) / 255.0;
    }
    return B;
}

struct LayerInfo {
    bool visible = true;
    int opacity = 255;
    Blend blend = Blend::Normal;
    // stride is the bytes from one row to the next and may include padding; length is the size of
    // the whole unpacked layer, stride times height.
    qint64 stride = 0, length = 0;
};

// Inflates one gzip member into exactly `want` bytes.
bool gunzipExact(const uchar* in, qint64 inLen, uchar* out, qint64 want)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, not its own
    // wrapper.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(inLen);
    z.next_out = out;
    z.avail_out = uInt(want);
    // One call is enough because the output buffer already has the full expected size.
    const int r = inflate(&z, Z_FINISH);
    // Both tests are needed: data that unpacks to more than want stops before the stream end, and
    // data that ends early leaves total_out short.
    const bool ok = r == Z_STREAM_END && qint64(z.total_out) == want;
    inflateEnd(&z);
    return ok;
}

// Reads one layer's pixel block into buf (length bytes).
QString readBlock(ByteCursor& c, uchar* buf, qint64 length)
{
    const int format = c.u8();
    if (!c.ok())
        return QStringLiteral("truncated pixel data");
    if (format != 0 && format != 1)
        return QStringLiteral("unknown pixel block format %1").arg(format);

    // Chunks may come in any order, each with its index. Returns an empty string on success, as
    // does readBlock itself.
    auto chunked = [&](bool gzip) -> QString {
        const qint64 chunk = c.u32be();
        if (!c.ok() || chunk == 0)
            return QStringLiteral("bad chunk size");
        // Rounds up, with a shorter last chunk: 100000 bytes in chunks of 65536 make 2 chunks, the
        // second of 34464 bytes.
        const qint64 count = (length + chunk - 1) / chunk;
        // Every chunk has an 8-byte header, so this refuses an impossible count before seen is
        // allocated.
        if (count * 8 > c.left())
            return QStringLiteral("truncated pixel data");
        std::vector<bool> seen(size_t(count), false);
        for (qint64 k = 0; k < count; ++k) {
            const qint64 index = c.u32be();
            const qint64 stored = c.u32be();
            const uchar* p = c.take(stored);
            if (!p)
                return QStringLiteral("truncated pixel data");
            // As exactly count chunks are read, distinct indexes below count mean the whole buffer
            // has been written. That matters because the caller reuses buf, and a gap would show
            // the previous layer's pixels.
            if (index >= count || seen[size_t(index)])
                return QStringLiteral("bad chunk index");
            seen[size_t(index)] = true;
            const qint64 want = std::min(chunk, length - index * chunk);
            // want depends on the index in the file, not on the reading order, so the short last
            // chunk can arrive first.
            if (gzip ? !gunzipExact(p, stored, buf + index * chunk, want) : stored != want)
                return QStringLiteral("damaged pixel chunk");
            if (!gzip)
                memcpy(buf + index * chunk, p, size_t(want));
        }
        return {};
    };
    if (format == 0)
        return chunked(true);
    // Uncompressed blocks: chunked like the compressed ones, or else the bare bytes.
    const qint64 start = c.pos();
    // Tried first because the format byte does not tell the two forms apart. A failed try may
    // leave part of buf written, but the plain copy below overwrites all of it.
    if (chunked(false).isEmpty())
        return {};
    c.seek(start);
    const uchar* p = c.take(length);
    if (!p)
        return QStringLiteral("truncated pixel data");
    memcpy(buf, p, size_t(length));
    return {};
}

// Blends one layer onto the canvas in place, so layers must be passed from the bottom up. Source
// pixels are 4 bytes in the order blue, green, red, alpha, and colours are not premultiplied.
void composite(QImage& canvas, const uchar* src, qint64 stride, const LayerInfo& l)
{
    const double op = l.opacity / 255.0;
    for (int y = 0; y < canvas.height(); ++y) {
        QRgb* d = row(canvas, y);
        // Steps by stride and not by 4 * width, because rows may be padded.
        const uchar* s = src + y * stride;
        for (int x = 0; x < canvas.width(); ++x, s += 4) {
            const double b = s[3] / 255.0 * op;
            // A layer pixel without coverage changes nothing. Skipping it also ensures that r, the
            // divisor below, is above zero.
            if (b <= 0)
                continue;
            const double a = qAlpha(d[x]) / 255.0;
            // Combined coverage of both: 0.5 over 0.5 gives 0.75.
            const double r = a + b - a * b;
            const double ab = a * b;
            const int dc[3] = {qRed(d[x]), qGreen(d[x]), qBlue(d[x])};
            const int sc[3] = {s[2], s[1], s[0]};
            int out[3];
            for (int k = 0; k < 3; ++k) {
                const double A = dc[k] / 255.0, B = sc[k] / 255.0;
                const double F = std::clamp(blendChannel(l.blend, A, B, dc[k], sc[k]), 0.0, 1.0);
                // Canvas colour counts where only the canvas covers, layer colour where only the
                // layer does, and the blended colour where both do. The three weights add up to r:
                // with a = b = 0.5 each is 0.25, a third of the result. On an empty canvas pixel,
                // a = 0 leaves just B, whatever the blend mode.
                const double v = ((a - ab) * A + (b - ab) * B + ab * F) / r;
                out[k] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            }
            d[x] = qRgba(out[0], out[1], out[2], int(std::lround(r * 255.0)));
        }
    }
}

}

// Takes the size from the XML header alone, without touching the object graph. A cut-off head will
// do as long as both attributes of the tag are in it.
std::optional<QSize> ProbePDNSize(const QByteArray& head)
{
    if (head.size() < 7 || !head.startsWith("PDN3"))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    // A 24-bit little-endian length: bytes 0x2C 0x01 0x00 give 300. The text is then clipped to
    // what head really holds.
    const qint64 len = p[4] | p[5] << 8 | p[6] << 16;
    const QString xml = QString::fromUtf8(head.mid(7, int(std::min<qint64>(len, head.size() - 7))));
    const QRegularExpression tag(QStringLiteral("<pdnImage\\b([^>]*)"));
    // The leading white space keeps the pattern from matching the end of a longer attribute name,
    // and nine digits at most always fit the conversion below.
    const QRegularExpression w(QStringLiteral("\\swidth\\s*=\\s*\"(\\d{1,9})\""));
    const QRegularExpression h(QStringLiteral("\\sheight\\s*=\\s*\"(\\d{1,9})\""));
    const auto m = tag.match(xml);
    if (!m.hasMatch())
        return std::nullopt;
    const QString attrs = m.captured(1);
    const auto mw = w.match(attrs), mh = h.match(attrs);
    if (!mw.hasMatch() || !mh.hasMatch())
        return std::nullopt;
    const qint64 width = mw.captured(1).toLongLong(), height = mh.captured(1).toLongLong();
    if (!ImageLimits::sizeAllowed(width, height))
        return std::nullopt;
    return QSize(int(width), int(height));
}

ImageResult ReadPDN(const QByteArray& data)
{
    // With no callback, each layer keeps the visibility stored in the document.
    return readPdnLayers(data, {});
}

// Checks the header, parses the graph, collects and checks every layer's settings, and only then
// reads and blends the pixel blocks. If given, visible receives the zero-based layer index and the
// stored visibility, and its answer replaces the stored one.
ImageResult ReaderDetail::readPdnLayers(const QByteArray& data, const std::function<bool(int, bool)>& visible)
{
    if (data.startsWith("\x1f\x8b"))
        return unsupported("PDN", QStringLiteral("documents of Paint.NET before version 3 are not supported"));
    if (data.size() < 9 || !data.startsWith("PDN3"))
        return decodeError("PDN", QStringLiteral("not a Paint.NET document"));
    const auto* raw = reinterpret_cast<const uchar*>(data.constData());
    const qint64 xmlLen = raw[4] | raw[5] << 8 | raw[6] << 16;
    // The 9 covers the signature, the 3 length bytes and the 2-byte marker after the XML. With 300
    // bytes of XML the marker is at 307 and the graph starts at 309.
    if (9 + xmlLen > data.size())
        return decodeError("PDN", QStringLiteral("truncated header"));
    const uchar m0 = raw[7 + xmlLen], m1 = raw[8 + xmlLen];
    if (m0 == 0x1f && m1 == 0x8b)
        return unsupported("PDN", QStringLiteral("gzip-compressed document stream is not supported"));
    if (m0 != 0x00 || m1 != 0x01)
        return decodeError("PDN", QStringLiteral("bad stream marker"));

    Nrbf g(data, 9 + xmlLen);
    if (!g.parse())
        return decodeError("PDN", g.error);

    // The root is known only by its id; className() also copes with an id that was not defined.
    const Object* doc = g.object(g.rootId);
    if (g.className(doc) != QLatin1String("PaintDotNet.Document"))
        return decodeError("PDN", QStringLiteral("the root object is not a document"));
    const qint64 width = g.integer(doc, QStringLiteral("width")).value_or(0);
    const qint64 height = g.integer(doc, QStringLiteral("height")).value_or(0);
    if (!ImageLimits::sizeAllowed(width, height))
        return decodeError("PDN", QStringLiteral("bad canvas size (%1 x %2)").arg(width).arg(height));

    const Object* list = g.deref(g.member(doc, QStringLiteral("layers")));
    const Object* items = g.deref(g.member(list, QStringLiteral("_items")));
    const qint64 count = g.integer(list, QStringLiteral("_size")).value_or(0);
    // _items may have spare room beyond the _size entries in use, so its length is only an upper
    // bound for count.
    if (!items || items->kind != Object::Array || count < 1 || count > items->length)
        return decodeError("PDN", QStringLiteral("bad layer list"));

    std::vector<LayerInfo> layers;
    for (qint64 i = 0; i < count; ++i) {
        // Trailing nulls are not stored, so an index below count can still lie past the end of
        // values. It is treated as a null layer and refused below.
        const Object* layer = size_t(i) < items->values.size() ? g.deref(&items->values[size_t(i)]) : nullptr;
        if (g.className(layer) != QLatin1String("PaintDotNet.BitmapLayer"))
            return unsupported("PDN", QStringLiteral("layer %1 is not a bitmap layer").arg(i + 1));
        LayerInfo info;
        // A missing size is an empty optional, which compares unequal to any number, so it is
        // refused as well.
        if (g.integer(layer, QStringLiteral("Layer+width")) != width || g.integer(layer, QStringLiteral("Layer+height")) != height)
            return decodeError("PDN", QStringLiteral("layer %1 differs in size from the document").arg(i + 1));
        const Object* props = g.deref(g.member(layer, QStringLiteral("Layer+properties")));
        if (!props)
            return decodeError("PDN", QStringLiteral("layer %1 has no properties").arg(i + 1));
        info.visible = g.integer(props, QStringLiteral("visible")).value_or(1) != 0;
        // Called for each layer in order, hidden ones included, so the callback can turn a layer
        // on as well as off.
        if (visible)
            info.visible = visible(int(i), info.visible);
        info.opacity = int(std::clamp<qint64>(g.integer(props, QStringLiteral("opacity")).value_or(255), 0, 255));
        // The blend mode is either an enum object holding a number or, failing that, the class of
        // a blendOp object. Numbers outside 0 to 13 fall back to Normal.
        if (const Object* mode = g.deref(g.member(props, QStringLiteral("blendMode")))) {
            const qint64 v = g.integer(mode, QStringLiteral("value__")).value_or(0);
            info.blend = v >= 0 && v <= 13 ? Blend(v) : Blend::Normal;
        } else {
            // Without the "Layer+" prefix this first looks for the properties object of the bitmap
            // layer itself, a different member from the one read above.
            const Object* bp = g.deref(g.member(layer, QStringLiteral("properties")));
            info.blend = blendFromName(g.className(g.deref(g.member(bp, QStringLiteral("blendOp")))));
        }
        const Object* surface = g.deref(g.member(layer, QStringLiteral("surface")));
        if (g.integer(surface, QStringLiteral("width")) != width || g.integer(surface, QStringLiteral("height")) != height)
            return decodeError("PDN", QStringLiteral("layer %1 surface differs in size from the document").arg(i + 1));
        info.stride = g.integer(surface, QStringLiteral("stride")).value_or(0);
        const Object* block = g.deref(g.member(surface, QStringLiteral("scan0")));
        info.length = g.integer(block, QStringLiteral("length64")).value_or(-1);
        // Allows up to 64 bytes of row padding: a width of 100 accepts strides from 400 to 464.
        // Testing stride first also bounds the product it is compared through, and with it the
        // buffer allocated later.
        if (info.stride < 4 * width || info.stride > 4 * width + 64 || info.length != info.stride * height)
            return unsupported("PDN", QStringLiteral("layer %1 is not a 32-bit surface").arg(i + 1));
        // The defaults are chosen so that a missing field leads to refusal: only a block without a
        // parent and marked as deferred has its pixels after the stream.
        if (g.integer(block, QStringLiteral("hasParent")).value_or(1) != 0 || g.integer(block, QStringLiteral("deferred")).value_or(0) == 0)
            return unsupported("PDN", QStringLiteral("layer %1 keeps its pixels in an unsupported place").arg(i + 1));
        layers.push_back(info);
    }

    // The pixel blocks follow the stream; refuse before allocating when even the best
    // compression could not fit them into the bytes that are left.
    ByteCursor c(data, g.endPos);
    qint64 minBytes = 0;
    // Five bytes per layer are the format byte and the chunk size; the rest is the least that
    // deflate could need for length bytes.
    for (const auto& l : layers)
        minBytes += 5 + l.length / kMaxDeflateRatio;
    if (minBytes > c.left())
        return decodeError("PDN", QStringLiteral("truncated pixel data"));

    QImage canvas = newImage(width, height);
    if (canvas.isNull())
        return decodeError("PDN", QStringLiteral("out of memory"));
    // One buffer serves all layers, so only one unpacked layer is in memory at a time.
    std::vector<uchar> buf;
    for (size_t i = 0; i < layers.size(); ++i) {
        const LayerInfo& l = layers[i];
        buf.resize(size_t(l.length));
        // Hidden layers are read too: blocks follow one another without an index, so the next one
        // is found only by consuming this one.
        const QString err = readBlock(c, buf.data(), l.length);
        if (!err.isEmpty())
            return decodeError("PDN", QStringLiteral("layer %1: %2").arg(i + 1).arg(err));
        // Blending starts as soon as a layer is read; stored order is bottom to top, which is the
        // order composite() needs.
        if (l.visible && l.opacity > 0)
            composite(canvas, buf.data(), l.stride, l);
    }
    return ImageResult::success(std::move(canvas));
}
