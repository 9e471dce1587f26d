#pragma once
#include <QString>
#include <QStringView>

// Text of a page as the collection rules read it (GBK bytes, text escaped as the
// serialised page writes it), and back to what the page shows.
namespace HtmlText {

// &amp; &lt; &gt; &quot; &nbsp; and numeric references (&#N; &#xH;) as their
// characters; anything else as it stands.
QString decode(QStringView text);
// `text` with every character GBK cannot hold written as a numeric reference:
// counted and cut as GBK bytes it loses nothing, and `decode` gives it back.
QString gbkSafe(const QString &text);

} // namespace HtmlText
