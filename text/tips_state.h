// Glossary links in text.
// Plain data: zero is the initial state.
#pragma once

struct TipsArea {};
