/* The application's records and the defaults of its calibration values. */
#include "KorvexOneCustomerDemo_records.h"
#include <cstring>

RAMVariables_T RAMVariables = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1U};

const RAMEditVariables_T RAMEditVariables_DEFAULT = {
    0x37U, /* INIT_RAM_Variables */
    0.0F,  /* CANgauge_OvrVal */
    0U,    /* CANgauge_OvrSts */
    0.0F,  /* V_Analog1_OvrVal */
    0U,    /* V_Analog1_OvrSts */
    0.0F,  /* V_PowerSupply_OvrVal */
    0U,    /* V_PowerSupply_OvrSts */
    10.0F, /* Voltage2positionGain */
    1.0F,  /* DialPositionScaleFactor */
    0.0F,  /* FinalDialPosition_OvrVal */
    0U,    /* FinalDialPosition_OvrSts */
    0U,    /* Output1_DutyCycle_OvrVal */
    0U,    /* Output1_DutyCycle_OvrSts */
    232U,  /* Output1_Frequency */
};

RAMEditVariables_T RAMEditVariables;

CONSTVariables_T CONSTVariables = {
    {'K', 'o', 'r', 'v', 'e', 'x', 'O', 'n', 'e', 'C', 'u', 's', 't', 'o', 'm', 'e', 'r', 'D', 'e', 'm', 'o'},
    23U,
    {'(', 'R', '2', '0', '1', '5', 'a', ')', ' ', '8', '.', '5'},
    {'2', '0', '1', '5', 'a', '_', '0', '.', '0', '.', '2', '_', 'S', 'P', '1'},
    {'K', 'o', 'r', 'v', 'e', 'x', 'O', 'n', 'e', 'C', 'u', 's', 't',
     'o', 'm', 'e', 'r', 'D', 'e', 'm', 'o', '_', '0', '2', '3'},
    {'K', 'o', 'r', 'v', 'e', 'x', 'O', 'n', 'e', 'C', 'u', 's', 't', 'o', 'm',
     'e', 'r', 'D', 'e', 'm', 'o', '_', '0', '2', '3', '_', '0', '0', '0'},
    {'K', 'O', '1', 'C', 'D', '-', '2', '0', '1', '5', '1', '0', '0', '7', '-', 'B', '0', '2', '3', 'X', 'Q'},
    2U,    /* IdTableRev */
    256U,  /* HardwareType: the 800 x 480 touch terminal */
    0xFDU, /* EcuAddr */
    {'0', '7', '-', 'O', 'c', 't', '-', '2', '0', '1', '5'},
};

BlockIO_KorvexOneCustomerDemo KorvexOneCustomerDemo_B;

/* The argument is not used: the calibration record is a single global. */
void initRAMEditVariables(RAMEditVariables_T* pVariables)
{
    (void)pVariables;
    std::memcpy(&RAMEditVariables, &RAMEditVariables_DEFAULT, sizeof(RAMEditVariables));
}

/* The identification record keeps its static contents. */
void initCONSTVariables(CONSTVariables_T* pVariables)
{
    (void)pVariables;
}
void initRAMVariables(RAMVariables_T* pVariables)
{
    (void)pVariables;
}
