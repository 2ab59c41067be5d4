#pragma once
// Makes every class of the encoding settings that a job document, a profile or a settings
// document can contain known to the class registry: file format, device format and codec
// settings, their enumerations and value lists, profiles and profile collections. The batch
// encoder's registration calls this for its settings part.

// Once per process; later calls do nothing. The resize and image-enhance modes are not listed:
// they register when a file format settings object is first written or read.
void RegisterEncodingSettingsClasses();
