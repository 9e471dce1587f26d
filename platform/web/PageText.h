#pragma once
#include <QString>

// A page whose text can be read: what the collection and the data module need of
// a browser, without widget or browser-engine headers.
class PageText {
public:
    virtual ~PageText() = default;
    // The address of the document shown.
    virtual QString pageAddress() const = 0;
    // The document body's HTML in the stored rules' form (see PageSerializer.h);
    // empty when there is no document or reading it failed.
    virtual QString bodyHtml() = 0;
};
