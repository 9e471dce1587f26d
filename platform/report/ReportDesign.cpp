/*
 * Builds a report design by appending bands to the design and objects to a band, each returned by
 * reference so the caller can fill in the remaining fields. Lookups scan bands, then objects, in
 * the order they were added and compare names without letter case, returning the first match or
 * nullptr. Because both containers are deques and only grow at the back, a reference handed out
 * earlier stays valid while more bands or objects are added.
 */
#include "platform/report/ReportDesign.h"

ReportObject &ReportBand::addObject(ReportObject::Type type, const QString &name, Mm left, Mm top, Mm width, Mm height)
{
    ReportObject &o = objects.emplace_back();
    o.type = type;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

ReportObject &ReportBand::addText(const QString &name, Mm left, Mm top, Mm width, Mm height, const QString &text)
{
    ReportObject &o = addObject(ReportObject::Text, name, left, top, width, height);
    o.text = text;
    return o;
}

ReportObject &ReportBand::addLine(const QString &name, Mm left, Mm top, Mm width, Mm height)
{
    return addObject(ReportObject::Line, name, left, top, width, height);
}

ReportBand &ReportDesign::addBand(ReportBand::Kind kind, const QString &name, Mm height)
{
    ReportBand &b = m_bands.emplace_back();
    b.kind = kind;
    b.name = name;
    b.height = height;
    return b;
}

ReportBand *ReportDesign::band(const QString &name)
{
    // Names are not kept unique: of two bands named "Items" and "ITEMS", the one added first is
    // always found.
    for (ReportBand &b : m_bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

ReportBand *ReportDesign::firstBand(ReportBand::Kind kind)
{
    for (ReportBand &b : m_bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

const ReportBand *ReportDesign::firstBand(ReportBand::Kind kind) const
{
    // The non-const search changes nothing, so casting const away here only reuses it without a
    // second loop.
    return const_cast<ReportDesign *>(this)->firstBand(kind);
}

ReportObject *ReportDesign::object(const QString &name)
{
    // The other direction from firstBand: the const search is the one implementation, and casting
    // its result back is sound because this overload is only reached through a non-const design.
    return const_cast<ReportObject *>(std::as_const(*this).object(name));
}

const ReportObject *ReportDesign::object(const QString &name) const
{
    for (const ReportBand &b : m_bands)
        for (const ReportObject &o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}
