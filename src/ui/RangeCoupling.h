#pragma once
// STUB: range coupling rules.
