/* The application's two screens (Home is screen 1, Settings screen 2) and their
 * buttons' callbacks. */
#ifndef APP_SCREENS_H
#define APP_SCREENS_H

void Screen_Home_Enter(void);
void Screen_Home_Create(void);
void Screen_Home_Update(void);
void btn_press_settings_home_btn(void);
void btn_release_settings_home_btn(void);
void btn_click_settings_home_btn(void);

void Screen_Settings_Enter(void);
void Screen_Settings_Create(void);
void Screen_Settings_Update(void);
void btn_press_back_settings_btn(void);
void btn_release_back_settings_btn(void);
void btn_click_back_settings_btn(void);
void btn_press_recal_btn(void);
void btn_release_recal_btn(void);
void btn_click_recal_btn(void);

#endif /* APP_SCREENS_H */
