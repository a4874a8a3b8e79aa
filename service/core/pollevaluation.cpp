// The evaluation of good answers: single-instance tests as a whole, table tests one row per
// answer of their walk, the row-count conditions at the end of a table, and the alarm step.

#include "service/core/alarmtraps.h"
#include "service/core/pollengine.h"
#include "service/core/pollvalues.h"
#include "service/core/splitters.h"
#include "service/core/valuelist.h"

#include "platform/snmp/octets.h"

namespace tavrel::srv {

namespace {

bool isException(const snmp::VarBind &v)
{
    return v.type == snmp::Type::NoSuchObject || v.type == snmp::Type::NoSuchInstance
           || v.type == snmp::Type::EndOfMibView;
}

} // namespace

bool PollEngine::convertValue(qint16 syntaxCode, const QString &value, RowState &row)
{
    // The value of slots 1 to 5 into the row by the slot's syntax: a counter's delta against its
    // baseline (false when there is none), the hex form of an octet string (its bytes), else the
    // value read as a text (octets.h), as the conditions and the alarm texts hold texts.
    if (syntaxCode == syntax::Counter) {
        QString delta;
        const bool ok = counterDelta(row.PrevRaw, value, delta);
        if (ok)
            row.LastVal = sharedRowText(delta);
        row.PrevRaw = value;
        return ok;
    }
    row.LastVal = sharedRowText(syntaxCode == syntax::OctetString ? hexForm(value)
                                                                  : snmp::octetsToText(value));
    row.PrevRaw = row.LastVal;
    return true;
}

QString PollEngine::takeOperand(qint16 syntaxCode, const QString &value, RowState &row,
                                bool &calcValid)
{
    // The operand of slots 6 and 7: a counter's delta or an integer's value; any other syntax,
    // or a counter without a delta, makes the calculation invalid. The raw value becomes the
    // baseline.
    QString operand;
    if (syntaxCode == syntax::Counter) {
        if (!counterDelta(row.PrevRaw, value, operand))
            calcValid = false;
    } else if (syntaxCode == syntax::Integer) {
        operand = value;
    } else {
        calcValid = false;
    }
    row.PrevRaw = sharedRowText(value);
    return operand;
}

bool PollEngine::conditionHolds(const PollObject &o, const QString &value, const QString &prev)
{
    if (o.OkExp == QLatin1String("=") || o.OkExp == QLatin1String("!="))
        return StringMatchList(m_ctx, o.OkExp, value, o.OkVal);
    return compareHolds(o.OkExp, value, o.OkVal, prev);
}

void PollEngine::calculation(PollListEntry &e, int rowIndex, const QString &operand6,
                             const QString &operand7, bool &testOk)
{
    const QString result = calculate(e.ComputeExp, operand6, operand7);
    const QString &previous = e.object(6).Rows.row(rowIndex).LastVal;
    bool holds = true;
    if (e.ComputeOkExp == QLatin1String("="))
        holds = result == e.ComputeOkVal;
    else if (e.ComputeOkExp == QLatin1String("!="))
        holds = result != e.ComputeOkVal;
    else
        holds = compareHolds(e.ComputeOkExp, result, e.ComputeOkVal, previous);
    if (!holds)
        testOk = false;
    e.object(6).Rows.edit(rowIndex).LastVal = sharedRowText(result);
}

void PollEngine::alarmStep(int i, PollListEntry &e, int row, bool testOk, int traceRow)
{
    RowStateTable &rows = e.object(1).Rows;
    const RowState &now = rows.row(row - 1);
    if (!testOk && now.PollStatus == 1) {
        RowState &w = rows.edit(row - 1);
        w.TrapId = nextId(m_ctx.state.TrapIdCounter);
        w.PollStatus = 2;
        SendSnmpTrap(m_ctx, e, row, w.TrapId, QLatin1String(AlarmNew));
    } else if (testOk && now.PollStatus == 2) {
        RowState &w = rows.edit(row - 1);
        w.PollStatus = 1;
        SendSnmpTrap(m_ctx, e, row, w.TrapId, QLatin1String(AlarmCleared));
    } else {
        return;
    }
    if (m_ctx.state.GenSettings.DebugMode)
        trace(i, traceRow, QStringLiteral("Trap"));
}

void PollEngine::evaluateSingle(int i, PollListEntry &e, const snmp::Message &m)
{
    e.ErrStatus = 0;
    endPoll(e); // the next poll is due after one interval, whatever the evaluation finds

    bool testOk = true;
    bool calcValid = true;
    bool heldBack = false; // a counter without a delta holds the alarm step back
    QString operand6;
    QString operand7;
    for (const snmp::VarBind &v : m.variables) {
        int slot = 0;
        for (int k = 1; k <= ConditionSlots && slot == 0; ++k) {
            const PollObject &o = e.object(k);
            if (!isNone(o) && o.Oid == v.oid)
                slot = k;
        }
        if (slot != 0) {
            PollObject &o = e.object(slot);
            RowState &row = o.Rows.edit(0);
            const QString previous = row.LastVal;
            if (!convertValue(o.Syntax, v.value, row))
                heldBack = true;
            else if (!conditionHolds(o, row.LastVal, previous))
                testOk = false;
            continue;
        }
        for (int k = 6; k <= 7; ++k) {
            PollObject &o = e.object(k);
            if (!isNone(o) && o.Oid == v.oid) {
                (k == 6 ? operand6 : operand7) = takeOperand(o.Syntax, v.value, o.Rows.edit(0),
                                                             calcValid);
                break;
            }
        }
    }
    if (!isNone(e.object(6)) && !isNone(e.object(7)) && calcValid)
        calculation(e, 0, operand6, operand7, testOk);
    if (calcValid && !heldBack)
        alarmStep(i, e, 1, testOk, 1);
    if (m_ctx.state.GenSettings.DebugMode)
        trace(i, 1, QStringLiteral("Response"));
}

void PollEngine::endWalk(int i, PollListEntry &e, const QString &action)
{
    endPoll(e);
    if (m_ctx.state.GenSettings.DebugMode)
        trace(i, qBound(1, int(e.InstRow), RowStateRows), action);
    releaseWalkRows(e);
}

void PollEngine::nextRow(int i, PollListEntry &e)
{
    e.TimeoutLeft = e.Timeout;
    e.RetriesLeft = e.Retries;
    if (m_ctx.state.GenSettings.DebugMode)
        trace(i, e.InstRow, QStringLiteral("Response"));
    // A request that cannot be sent leaves the walk in flight: the time-out resends this row.
    const bool sent = SnmpPollGetNext(i);
    // Settled once the request has its OIDs from the rows just written, while they are loose.
    for (PollObject &o : e.Objects)
        o.Rows.settle();
    if (sent)
        m_ctx.clock.sleepMs(m_ctx.state.GenSettings.PollPauseMs);
}

void PollEngine::confirmRows(int i, PollListEntry &e, int rowsReached)
{
    // The first whole walk after the test changed: a row beyond the rows it reached is not
    // covered any more, and its open alarm would never end.
    if (!e.RowsToConfirm)
        return;
    e.RowsToConfirm = false;
    for (int r = rowsReached + 1; r <= e.object(1).Rows.heldWalkRows(); ++r)
        alarmStep(i, e, r, true, r);
}

void PollEngine::rowCountConditions(int i, PollListEntry &e)
{
    bool testOk = true;
    for (int k = 4; k <= 5; ++k) {
        PollObject &o = e.object(k);
        const QString &c = o.OkCount;
        const QChar op = c.isEmpty() ? QChar() : c.front();
        const QChar last = c.isEmpty() ? QChar() : c.back();
        // A condition that does not end in a digit is not tested, like "n/a".
        if ((op == u'=' || op == u'<' || op == u'>') && last >= u'0' && last <= u'9') {
            const int n = last.unicode() - u'0';
            const bool holds = op == u'='   ? o.TotHits == n
                               : op == u'<' ? o.TotHits < n
                                            : o.TotHits > n;
            if (!holds)
                testOk = false;
        }
        o.Rows.edit(RowStateRows - 1).LastVal = QString::number(o.TotHits);
    }
    alarmStep(i, e, RowStateRows, testOk, e.InstRow);
}

void PollEngine::evaluateTableRow(int i, PollListEntry &e, const snmp::Message &m)
{
    e.ErrStatus = 0;
    if (e.InstRow >= 100) {
        confirmRows(i, e, 100);
        endWalk(i, e, QStringLiteral("Response"));
        return;
    }
    addChecked16(e.InstRow, 1);
    const int r = e.InstRow;
    const int idx = r - 1;
    const QList<snmp::VarBind> &vars = m.variables;

    // Each variable to the next slot in use, in the order 1 to 7; its instance is what follows
    // the slot's column, and only a variable under that column has one. A device that leaves a
    // column empty answers with the next column's cell, whose instance text may look the same.
    std::array<int, ObjectSlots> varOf;
    varOf.fill(-1);
    std::array<QStringView, ObjectSlots> instance{};
    // An answer without variables, or whose first variable lies outside its column or is an
    // SNMPv2c exception (endOfMibView and the like), ends the table.
    bool tableEnded = vars.isEmpty();
    int slot = 0;
    for (int v = 0; v < vars.size(); ++v) {
        while (slot < ObjectSlots && isNone(e.Objects[std::size_t(slot)]))
            ++slot;
        if (slot >= ObjectSlots)
            break;
        const QString &oid = vars[v].oid;
        const QString &column = e.Objects[std::size_t(slot)].Oid;
        varOf[std::size_t(slot)] = v;
        const bool under = underColumn(oid, column);
        if (under)
            instance[std::size_t(slot)] = QStringView(oid).mid(column.size());
        if (v == 0 && (!under || isException(vars[v])))
            tableEnded = true;
        ++slot;
    }
    if (tableEnded) {
        rowCountConditions(i, e);
        confirmRows(i, e, r - 1);
        endWalk(i, e, QStringLiteral("Response"));
        return;
    }

    QStringView rowInstance;
    for (const QStringView &inst : instance) {
        if (!inst.isEmpty()) {
            rowInstance = inst;
            break;
        }
    }
    std::array<bool, ObjectSlots> inStep{};
    for (int k = 0; k < ObjectSlots; ++k)
        inStep[std::size_t(k)] = varOf[std::size_t(k)] >= 0 && !instance[std::size_t(k)].isEmpty()
                                 && instance[std::size_t(k)] == rowInstance;

    // Loop check: the walk came back to its first row.
    const QString &firstOid = vars.front().oid;
    for (const PollObject &o : e.Objects) {
        if (o.Rows.hasRowOid(0, firstOid)) {
            confirmRows(i, e, r - 1);
            endWalk(i, e, QStringLiteral("Response-TableLoop"));
            return;
        }
    }

    // The variable of slot k, when it is in step; null otherwise. Each slot takes its own
    // variable, so two slots on one column keep their own walk positions.
    const auto stepVar = [&](int k) -> const snmp::VarBind * {
        return inStep[std::size_t(k - 1)] ? &vars[varOf[std::size_t(k - 1)]] : nullptr;
    };

    // Instance conditions (slots 1 to 3). A slot in use that is out of step has no cell in this
    // row: its next request starts again from this row's instance.
    bool selected = true;
    for (int k = 1; k <= 3; ++k) {
        PollObject &o = e.object(k);
        if (isNone(o))
            continue;
        if (const snmp::VarBind *v = stepVar(k)) {
            RowState &row = o.Rows.edit(idx);
            row.RowOid = v->oid;
            row.LastVal = o.Syntax == syntax::OctetString
                              ? hexForm(v->value)
                              : trimBlanks(snmp::octetsToText(v->value));
            if (!StringMatchList(m_ctx, o.OkExp, row.LastVal, o.OkVal))
                selected = false;
        } else {
            RowState &row = o.Rows.edit(idx);
            row.RowOid = QString(o.Oid).append(rowInstance);
            row.LastVal.clear();
        }
    }
    for (int k = 4; k <= ObjectSlots; ++k) {
        PollObject &o = e.object(k);
        if (isNone(o))
            continue;
        // In step, the variable's OID is this same text; sharing it keeps one copy.
        const int v = varOf[std::size_t(k - 1)];
        o.Rows.edit(idx).RowOid = inStep[std::size_t(k - 1)] ? vars[v].oid
                                                             : QString(o.Oid).append(rowInstance);
    }
    // Of the rows before this one only the first row's OIDs are read again (the loop check):
    // the row before lets its OIDs go while it is taken out still, so that the decoded OIDs go
    // back to the heap answer by answer, not in batches at every packing of the rows.
    if (idx >= 2) {
        for (PollObject &o : e.Objects) {
            if (RowState *before = o.Rows.takenOut(idx - 1))
                before->RowOid.clear();
        }
    }
    if (!selected) {
        // A test that changed may no longer select a row whose alarm is open: it ends now.
        if (e.RowsToConfirm)
            alarmStep(i, e, r, true, r);
        nextRow(i, e);
        return;
    }

    bool testOk = true;
    bool calcValid = true;
    bool heldBack = false;
    QString operand6;
    QString operand7;
    for (int k = 4; k <= 5; ++k) {
        PollObject &o = e.object(k);
        const snmp::VarBind *v = stepVar(k);
        if (!v)
            continue;
        RowState &row = o.Rows.edit(idx);
        const QString previous = row.LastVal;
        const bool valid = convertValue(o.Syntax, v->value, row);
        row.RowOid = v->oid;
        if (!valid) {
            heldBack = true;
            continue;
        }
        const bool holds = conditionHolds(o, row.LastVal, previous);
        const bool counted = (o.OkExp == QLatin1String("=") || o.OkExp == QLatin1String("!="))
                             && o.OkCount != QLatin1String(NoCount);
        if (counted) {
            if (holds)
                addChecked16(o.TotHits, 1);
        } else if (!holds) {
            testOk = false;
        }
    }
    for (int k = 6; k <= 7; ++k) {
        PollObject &o = e.object(k);
        const snmp::VarBind *v = stepVar(k);
        if (!v)
            continue;
        RowState &row = o.Rows.edit(idx);
        (k == 6 ? operand6 : operand7) = takeOperand(o.Syntax, v->value, row, calcValid);
        row.RowOid = v->oid;
    }
    if (!isNone(e.object(6)) && !isNone(e.object(7)) && calcValid && inStep[5] && inStep[6])
        calculation(e, idx, operand6, operand7, testOk);
    if (calcValid && !heldBack)
        alarmStep(i, e, r, testOk, e.InstRow);
    nextRow(i, e);
}

} // namespace tavrel::srv
