/* The application's records that a calibration tool reads and writes over XCP:
 * measured values (RAMVariables), calibration values with their defaults
 * (RAMEditVariables) and identification data (CONSTVariables), and the block outputs
 * record of the model. Field order, widths and defaults are those of the model. */
#ifndef KORVEXONECUSTOMERDEMO_RECORDS_H
#define KORVEXONECUSTOMERDEMO_RECORDS_H

#include "kit_types.h"

typedef struct
{
    real32_T CANgauge;
    real32_T V_Analog1;
    real32_T V_PowerSupply;
    real32_T FinalDialPosition;
    real32_T DialPosition;
    boolean_T volume;
} RAMVariables_T;

typedef struct
{
    uint8_T INIT_RAM_Variables;
    real32_T CANgauge_OvrVal;
    uint8_T CANgauge_OvrSts;
    real32_T V_Analog1_OvrVal;
    uint8_T V_Analog1_OvrSts;
    real32_T V_PowerSupply_OvrVal;
    uint8_T V_PowerSupply_OvrSts;
    real32_T Voltage2positionGain;
    real32_T DialPositionScaleFactor;
    real32_T FinalDialPosition_OvrVal;
    uint8_T FinalDialPosition_OvrSts;
    uint16_T Output1_DutyCycle_OvrVal;
    uint8_T Output1_DutyCycle_OvrSts;
    uint32_T Output1_Frequency;
} RAMEditVariables_T;

/* Text fields are filled to their full width, without a terminating zero. */
typedef struct
{
    uint8_T ModelName[21];
    uint32_T BuildNumber;
    uint8_T MatlabVersion[12];
    uint8_T QuorinVersion[15];
    uint8_T SwIdTxt[25];
    uint8_T CalIdTxt[29];
    uint8_T BuildUID[21];
    uint16_T IdTableRev;
    uint32_T HardwareType;
    uint32_T EcuAddr;
    uint8_T DateStamp[11];
} CONSTVariables_T;

/* Block outputs (the fields that any operation reads). */
typedef struct
{
    real_T CANgauge;
    real_T CANgauge_n;
    real_T Saturation;
    real_T quorin_internal_measurement;
    real_T V_PowerSupply;
    real32_T Product1;
    real32_T FinalDialPosition;
    real32_T DataTypeConversion;
    real32_T DataTypeConversion3;
    real32_T DataTypeConversion5;
    int32_T Add1;
    int32_T DataTypeConversion2;
    int32_T y_ref;
    uint32_T quorin_xcp_tx_o3;
    uint16_T Saturation_m;
    uint8_T quorin_xcp_tx_o4;
    uint8_T quorin_xcp_tx_o5[8];
    boolean_T quorin_xcp_tx_o2;
    boolean_T quorin_fileIO_USBStatus;
    boolean_T D;
    boolean_T Logic;
} BlockIO_KorvexOneCustomerDemo;

extern RAMVariables_T RAMVariables;
extern RAMEditVariables_T RAMEditVariables;
extern const RAMEditVariables_T RAMEditVariables_DEFAULT;
extern CONSTVariables_T CONSTVariables;
extern BlockIO_KorvexOneCustomerDemo KorvexOneCustomerDemo_B;

void initRAMEditVariables(RAMEditVariables_T* pVariables);
void initCONSTVariables(CONSTVariables_T* pVariables);
void initRAMVariables(RAMVariables_T* pVariables);

#endif /* KORVEXONECUSTOMERDEMO_RECORDS_H */
