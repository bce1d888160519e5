#pragma once
// EMFs assembled record by record for tests: each call appends one record (every integer
// little-endian, sizes in bytes), and Bytes() puts the header in front, counting the records and
// adding the end record. The reference device has 96 pixels an inch (960 x 960 pixels on
// 254 x 254 mm), so a device pixel of a record is a pixel of a picture drawn at its own size.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

class EmfWriter {
public:
    struct Rect {
        std::int32_t left, top, right, bottom;
    };
    struct Point {
        std::int32_t x, y;
    };

    // frame: the picture frame in 0.01 mm; bounds: the drawing's box in device pixels.
    EmfWriter(Rect frame, Rect bounds)
        : frame_(frame),
          bounds_(bounds)
    {}

    // EMR_CREATEBRUSHINDIRECT: object index, BS_SOLID, COLORREF 0x00BBGGRR, no hatch.
    EmfWriter& SolidBrush(std::uint32_t index, std::uint32_t color) { return Record(39, {index, 0, color, 0}); }
    // EMR_CREATEPEN: object index, PS_SOLID, width (x; y unused), COLORREF.
    EmfWriter& SolidPen(std::uint32_t index, std::int32_t width, std::uint32_t color)
    {
        return Record(38, {index, 0, std::uint32_t(width), 0, color});
    }
    // EMR_SELECTOBJECT: an index made above, or a stock object (NullPen ...).
    EmfWriter& Select(std::uint32_t index) { return Record(37, {index}); }
    static constexpr std::uint32_t NullPen = 0x80000008;
    static constexpr std::uint32_t NullBrush = 0x80000005;
    // EMR_RECTANGLE, in logical units (device pixels here: the default mapping).
    EmfWriter& Rectangle(Rect r) { return Record(43, Words(r)); }
    // EMR_INTERSECTCLIPRECT: the clip becomes its intersection with r.
    EmfWriter& IntersectClip(Rect r) { return Record(30, Words(r)); }
    // EMR_SAVEDC / EMR_RESTOREDC(-1): the clip as it was.
    EmfWriter& SaveDc() { return Record(33, {}); }
    EmfWriter& RestoreDc() { return Record(34, {std::uint32_t(-1)}); }
    // EMR_MOVETOEX / EMR_LINETO: the current position, and a line from it.
    EmfWriter& MoveTo(Point p) { return Record(27, {std::uint32_t(p.x), std::uint32_t(p.y)}); }
    EmfWriter& LineTo(Point p) { return Record(54, {std::uint32_t(p.x), std::uint32_t(p.y)}); }
    // EMR_BEGINPATH, EMR_ENDPATH, EMR_STROKEPATH (with its bounds): the records between them
    // make a path that is stroked with the current pen.
    EmfWriter& BeginPath() { return Record(59, {}); }
    EmfWriter& EndPath() { return Record(60, {}); }
    EmfWriter& StrokePath(Rect bounds) { return Record(64, Words(bounds)); }
    // EMR_COMMENT holding EMF+ records ("EMF+" and then the records as given).
    EmfWriter& PlusComment(const std::string& plusRecords)
    {
        std::string body;
        Put32(body, 0x2B464D45);
        body += plusRecords;
        std::string record;
        Put32(record, 70), Put32(record, std::uint32_t(12 + body.size())), Put32(record, std::uint32_t(body.size()));
        records_ += record + body;
        ++count_;
        return *this;
    }
    // One EMF+ record: type, flags, size (12 + data), data size, data.
    static std::string PlusRecord(std::uint16_t type, std::uint16_t flags, const std::string& data)
    {
        std::string out;
        Put16(out, type), Put16(out, flags);
        Put32(out, std::uint32_t(12 + data.size())), Put32(out, std::uint32_t(data.size()));
        return out + data;
    }

    EmfWriter& Record(std::uint32_t type, std::vector<std::uint32_t> arguments)
    {
        Put32(records_, type), Put32(records_, std::uint32_t(8 + 4 * arguments.size()));
        for (std::uint32_t a : arguments)
            Put32(records_, a);
        ++count_;
        return *this;
    }

    std::string Bytes() const
    {
        std::string eof;
        Put32(eof, 14), Put32(eof, 20), Put32(eof, 0), Put32(eof, 16), Put32(eof, 20);  // EMR_EOF, no palette
        std::string header;
        Put32(header, 1), Put32(header, 88);  // EMR_HEADER without extensions
        for (std::uint32_t v : Words(bounds_))
            Put32(header, v);
        for (std::uint32_t v : Words(frame_))
            Put32(header, v);
        Put32(header, 0x464D4520), Put32(header, 0x10000);                               // " EMF", version
        Put32(header, std::uint32_t(88 + records_.size() + eof.size()));                 // bytes
        Put32(header, std::uint32_t(count_ + 2));                                        // records
        Put16(header, 8), Put16(header, 0);                                              // handles, reserved
        Put32(header, 0), Put32(header, 0), Put32(header, 0);                            // no description, no palette
        Put32(header, 960), Put32(header, 960), Put32(header, 254), Put32(header, 254);  // 96 dpi device
        return header + records_ + eof;
    }

    static void Put16(std::string& s, std::uint16_t v)
    {
        s += char(v & 0xFF);
        s += char(v >> 8);
    }
    static void Put32(std::string& s, std::uint32_t v)
    {
        Put16(s, std::uint16_t(v & 0xFFFF));
        Put16(s, std::uint16_t(v >> 16));
    }

private:
    static std::vector<std::uint32_t> Words(Rect r)
    {
        return {std::uint32_t(r.left), std::uint32_t(r.top), std::uint32_t(r.right), std::uint32_t(r.bottom)};
    }

    Rect frame_, bounds_;
    std::string records_;
    std::size_t count_ = 0;
};

}  // namespace fixtures
