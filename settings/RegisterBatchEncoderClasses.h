#pragma once
// Makes every class that a job document, a profile or a settings document of the batch encoder
// can contain known to the class registry, so that loading such a document finds them all.

// Once per process; later calls do nothing. The resize and image-enhance modes are not listed:
// they register when a file format settings object is first written or read.
void RegisterBatchEncoderClasses();
