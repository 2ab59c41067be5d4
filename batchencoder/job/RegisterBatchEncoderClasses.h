#pragma once
// Makes every class that a job document, a profile or a settings document of the batch encoder
// can contain known to the class registry, so that loading such a document finds them all: the
// job model, the encoding settings and the stream processing documents.

// Once per process; later calls do nothing. The resize and image-enhance modes register when a
// file format settings object is first written or read, the processing chain's manager when a
// destination stream is.
void RegisterBatchEncoderClasses();
