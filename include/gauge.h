/* Dial gauges: the face (dial image, markers, scale numbers) into the back layer and the
 * needle with its hub into the front layer. The caller keeps the GAUGE_T and erases the
 * previous needle through the element registry before drawing again. */
#ifndef GAUGE_H
#define GAUGE_H

#include "kit_types.h"

typedef struct
{
    S32 elementId;
    float minValue;
    float maxValue;
    float angleStartDeg; /* 0 points up, angles grow clockwise */
    float angleEndDeg;
    DIRECTION_T arcDirection;
    int centreX;
    int centreY;
    int markersMajor; /* start and end included; at least 2 */
    int markersMinor; /* between two neighbouring major markers */
    float previousValue;
    float scaleFactor; /* pixels per shape unit; the scale radius is 100 units */
    U16 needleColour;
    U16 markerColour;
    const void* needleBoss; /* BITMAPA or null */
    const void* bgimg;      /* BITMAPA or null */
    int xOffset;
    int yOffset;
} GAUGE_T;

void vGaugeCreate(GAUGE_T* pGauge);
void vGaugeUpdate(GAUGE_T* pGauge, float value);
unsigned uiGetImageWidth(const void* pImage);
unsigned uiGetImageHeight(const void* pImage);

#endif /* GAUGE_H */
