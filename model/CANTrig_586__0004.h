/* XCP receive trigger of the XCP command id 0x200 (generated binding). */
#ifndef CANTRIG_586__0004_H
#define CANTRIG_586__0004_H

void CANTrig_586__0004(void);

#endif /* CANTRIG_586__0004_H */
