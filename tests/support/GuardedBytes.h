#pragma once
#include <QByteArray>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Bytes laid at the very start of a memory page whose page before cannot be
// read: a search that reads before its text ends the program there, instead of
// reading whatever lies before and going on.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray &bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_length = page + (size_t(bytes.size()) + page - 1) / page * page + page;
        void *base = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            qFatal("GuardedBytes: no memory");
        m_base = static_cast<char *>(base);
        mprotect(m_base, page, PROT_NONE);
        std::memcpy(m_base + page, bytes.constData(), size_t(bytes.size()));
        m_bytes = QByteArray::fromRawData(m_base + page, bytes.size());
    }
    ~GuardedBytes() { munmap(m_base, m_length); }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    // Shares the guarded memory; valid while this object lives.
    const QByteArray &bytes() const { return m_bytes; }

private:
    char *m_base = nullptr;
    size_t m_length = 0;
    QByteArray m_bytes;
};
