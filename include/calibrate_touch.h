/* The kit's touch calibration screen: four callbacks for the screen manager. */
#ifndef CALIBRATE_TOUCH_H
#define CALIBRATE_TOUCH_H

void CalibrateTouchEnter(void);
void CalibrateTouchCreate(void);
void CalibrateTouchUpdate(void);
void CalibrateTouchExit(void);

#endif /* CALIBRATE_TOUCH_H */
