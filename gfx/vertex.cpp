/* Vertex list transforms in single precision, and the plain fill of a list's bounding
 * box. Each vertex is read before it is written, so source and destination may be one
 * array. */
#include "b_fill.h"
#include "gfx_internal.h"
#include "vertex.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
/* Beyond this many radians the angle is first reduced with fmod: one turn per step
 * would take too long, and from about 1e8 the step no longer changes the value. */
constexpr float kDirectReductionLimit = 64.0f * kTwoPi;
} // namespace

void VertexScale(float xFactor, float yFactor, S32 count, const VERTEX_T* pSource, VERTEX_T* pDestination)
{
    if (pSource == nullptr || pDestination == nullptr) return;
    for (S32 i = 0; i < count; ++i)
    {
        const VERTEX_T v = pSource[i];
        pDestination[i] = {v.x * xFactor, v.y * yFactor};
    }
}

void VertexTranslate(S32 xOffset, S32 yOffset, S32 count, const VERTEX_T* pSource, VERTEX_T* pDestination)
{
    if (pSource == nullptr || pDestination == nullptr) return;
    const float ox = static_cast<float>(xOffset);
    const float oy = static_cast<float>(yOffset);
    for (S32 i = 0; i < count; ++i)
    {
        const VERTEX_T v = pSource[i];
        pDestination[i] = {v.x + ox, v.y + oy};
    }
}

void VertexRotateRad(S32 centreX, S32 centreY, float angle, S32 count, const VERTEX_T* pSource,
                     VERTEX_T* pDestination)
{
    if (pSource == nullptr || pDestination == nullptr || count <= 0) return;
    /* An angle that is not a number or infinite has no remainder: it counts as 0, as
     * the arcs take it, instead of turning every point into NaN. */
    if (!std::isfinite(angle)) angle = 0.0f;
    if (std::fabs(angle) > kDirectReductionLimit) angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0f)
        angle += kTwoPi;
    while (angle > kTwoPi)
        angle -= kTwoPi;
    const float turn = kTwoPi - angle;
    /* Double-precision sine and cosine rounded to single: the same bits on every
     * target, where single-precision library routines may differ. */
    const float s = static_cast<float>(std::sin(static_cast<double>(turn)));
    const float c = static_cast<float>(std::cos(static_cast<double>(turn)));
    const float cx = static_cast<float>(centreX);
    const float cy = static_cast<float>(centreY);
    for (S32 i = 0; i < count; ++i)
    {
        const float x = pSource[i].x + -cx;
        const float y = pSource[i].y + -cy;
        const float rx = c * x + s * y;
        const float ry = c * y - s * x;
        pDestination[i] = {rx + cx, ry + cy};
    }
}

void VertexFillEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                   LAYER_T layer)
{
    if (pVertexArray == nullptr || vertexCount < 1) return;
    float minX = 10000.0f, minY = 10000.0f, maxX = -10000.0f, maxY = -10000.0f;
    for (S32 i = 0; i < vertexCount; ++i)
    {
        minX = std::min(minX, pVertexArray[i].x);
        maxX = std::max(maxX, pVertexArray[i].x);
        minY = std::min(minY, pVertexArray[i].y);
        maxY = std::max(maxY, pVertexArray[i].y);
    }
    if (!(minX > 0.0f && minY > 0.0f && maxX > 0.0f && maxY > 0.0f)) return;
    blockfillExEle(elementId, gfx::float_to_s32(minX) - 2, gfx::float_to_s32(minY) - 2,
                   gfx::float_to_s32(maxX) + 2, gfx::float_to_s32(maxY) + 2, rgbColour, opacity, layer);
}
