/* XCP receive trigger of the XCP broadcast id 0x100 (generated binding). */
#ifndef CANTRIG_587__0001_H
#define CANTRIG_587__0001_H

void CANTrig_587__0001(void);

#endif /* CANTRIG_587__0001_H */
