// The device images a user can create: one per home screen. Each is a
// plausible Windows Mobile 6 device on which that home screen is installed
// and enabled, with its factory softkeys.
#pragma once

#include "image/host_image.h"

#include <string>
#include <string_view>
#include <vector>

// "today" (the standard Today screen, the default), "touchflo" and
// "touchflo3d"; null for any other name.
const host::image::Profile* FindProfile(std::string_view name);

// Every profile's name, the default first.
std::vector<std::string_view> ProfileNames();

// Where every image keeps the program, and the file that says which home
// screens the device has and what each reads (the format is in
// homescreen/host_homescreen.h).
inline constexpr char16_t kProgramDevicePath[] = u"\\Program Files\\Quendar\\Quendar.exe";
inline constexpr char16_t kHomeScreenFile[] = u"\\Windows\\homescreens.ini";

// The program's file as every image holds it.
host::image::FileEntry ProgramFileEntry();

// The home-screen file for an image made before it had one: each home screen
// as the profile of its kind describes it.
std::string LegacyHomeScreenFile();
