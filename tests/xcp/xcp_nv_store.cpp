/* In-memory non-volatile store and resume images (see the header). */
#include "xcp_nv_store.h"
#include <array>
#include "xcp_callbacks.h"

namespace
{
std::array<U8, 2048> m_nv;
std::array<bool, 2048> m_written;

void _Put(std::vector<U8>& out, U32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<U8>(v >> (8 * i)));
}
} // namespace

void NvStoreClear(void)
{
    m_nv.fill(0);
    m_written.fill(false);
}

void NvStoreLoad(const std::vector<U8>& image)
{
    NvStoreClear();
    for (size_t i = 0; i < image.size() && i < m_nv.size(); ++i)
    {
        m_nv[i] = image[i];
        m_written[i] = true;
    }
}

std::vector<U8> NvImage(U16 cfgId, U16 numDyn, const std::vector<NvStoredList>& lists)
{
    std::vector<U8> img;
    _Put(img, 0xDEADBEEFu, 4);
    _Put(img, cfgId, 2);
    _Put(img, numDyn, 2);
    _Put(img, static_cast<U32>(lists.size()), 2);
    _Put(img, 0, 2);
    for (const NvStoredList& l : lists)
    {
        img.push_back(l.maxOdtIdUsed);
        img.push_back(l.mode);
        _Put(img, l.list, 2);
        _Put(img, l.event, 2);
        img.push_back(l.numOdt);
        img.push_back(l.firstOdtEntries);
        for (int o = 1; o < 8; ++o)
            img.push_back(0);
        const size_t n = (l.maxOdtIdUsed + 1u) * 7u;
        for (size_t i = 0; i < n; ++i)
            _Put(img, i == 0 ? l.firstEntryAddr : 0u, 4);
        for (size_t i = 0; i < n; ++i)
            img.push_back(i == 0 ? l.firstEntryCfg : 0);
        _Put(img, l.canId, 4);
    }
    return img;
}

void XcpApp_NvMemWrite(uint32 offset, const uint8* pData, uint32 numBytes)
{
    for (uint32 i = 0; i < numBytes && offset + i < m_nv.size(); ++i)
    {
        m_nv[offset + i] = pData[i];
        m_written[offset + i] = true;
    }
}

sint XcpApp_NvMemRead(uint32 offset, uint8* pData, uint32 numBytes)
{
    for (uint32 i = 0; i < numBytes; ++i)
    {
        if (offset + i >= m_nv.size() || !m_written[offset + i]) return 0;
        pData[i] = m_nv[offset + i];
    }
    return 1;
}

void XcpApp_NvMemClear(uint32 offset, uint32 numBytes)
{
    for (uint32 i = 0; i < numBytes && offset + i < m_nv.size(); ++i)
    {
        m_nv[offset + i] = 0;
        m_written[offset + i] = false;
    }
}
