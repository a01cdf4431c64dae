#pragma once
// Carries messages between behavioural objects, frame by frame.
#include "OXBaseManager.h"

class OXMessageManager : public OXBaseManager
{
public:
    explicit OXMessageManager(OXContext* context);
    ~OXMessageManager() override;
};
