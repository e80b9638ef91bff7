#pragma once
// STUB: pattern rules.
