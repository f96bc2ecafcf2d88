/* The gauge most widget tests draw: 0..100 over -135..135 degrees, five major and two
 * minor markers, centred on the 800 x 480 screen at scale 1 (a 100-pixel needle). */
#ifndef GAUGE_FIXTURE_H
#define GAUGE_FIXTURE_H

#include "gauge.h"

inline GAUGE_T make_test_gauge(S32 elementId, U16 needleColour, DIRECTION_T dir = DIRECTION_ClockWise)
{
    GAUGE_T g{};
    g.elementId = elementId;
    g.minValue = 0;
    g.maxValue = 100;
    g.angleStartDeg = -135;
    g.angleEndDeg = 135;
    g.arcDirection = dir;
    g.centreX = 400;
    g.centreY = 240;
    g.markersMajor = 5;
    g.markersMinor = 2;
    g.scaleFactor = 1.0f;
    g.needleColour = needleColour;
    g.markerColour = 0xFFFF;
    return g;
}

#endif /* GAUGE_FIXTURE_H */
