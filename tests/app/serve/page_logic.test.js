'use strict';
// The pure functions of tolvan serve's page (src/app/serve/page/page_logic.js),
// run by node --test outside a browser.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const page = require(path.join(__dirname, '..', '..', '..', 'src', 'app', 'serve', 'page', 'page_logic.js'));

// Results as /api/edit gives them, in customary units and in SI.
const flexible = {
  status: 'ok',
  layers: [{ thickness_in: 3.5 }, { thickness_in: 6 }, { thickness_in: 8 }],
  costs_per_sy: { CCIP: 20.5, TNPV: 50.13 },
  findings: [],
};
const flexibleSi = {
  status: 'review',
  layers: [{ thickness_mm: 88.9 }, { thickness_mm: 152.4 }],
  costs_per_m2: { TNPV: 59.95 },
  findings: [{ severity: 'review', code: 'SERVES_BEYOND_PERIOD', message: 'the last stage serves past the period' }],
};
const rigid = { status: 'unacceptable', layers: [], slab: { thickness_in: 9.5 }, costs_per_sy: { TNPV: 61 },
  findings: ['one', 'two'] };
const failed = { status: 'design failure', message: 'no layer fits' };

test('the token is taken from the fragment alone, and only a plain one', () => {
  const t = 'f861c8126b762cce8a58adfb0738ebef4a74ec0780ae6b70356eaccdea69cefd';
  for (const [hash, want] of [
    ['#token=' + t, t],
    ['token=' + t, t],
    ['#other=1&token=' + t, t],
    ['#token=' + t + '&x=y', t],
    ['', null],
    ['#', null],
    ['#token=', null],
    ['#tokens=' + t, null],
    ['#token=<script>', null],
    ['#token=a%20b', null],
    ['#token=' + 'a'.repeat(257), null],
    [undefined, null],
  ])
    assert.equal(page.tokenFrom(hash), want, String(hash));
});

test('the units of a result follow its keys', () => {
  for (const [r, si, length, money, first] of [
    [flexible, false, 'in.', '$/SY', 3.5],
    [flexibleSi, true, 'mm', '$/m²', 88.9],
    // SI known from the costs alone, with no layer
    [{ status: 'ok', costs_per_m2: { TNPV: 1 } }, true, 'mm', '$/m²', undefined],
    [failed, false, 'in.', '$/SY', undefined],
  ]) {
    const u = page.unitsOf(r);
    assert.equal(u.si, si);
    assert.equal(u.length, length);
    assert.equal(u.money, money);
    if (first !== undefined) assert.equal(u.thickness(r.layers[0]), first);
  }
  assert.equal(page.unitsOf(flexibleSi).costs.TNPV, 59.95);
  assert.equal(page.unitsOf(failed).costs, undefined);
});

test('the summary line names the status, the thicknesses, the total and the findings', () => {
  assert.equal(page.summaryOf(flexible), 'solved; layers 3.5, 6, 8 in.; total net present value 50.13 $/SY');
  assert.equal(page.summaryOf(flexibleSi),
    'solved, findings to review; layers 88.9, 152.4 mm; total net present value 59.95 $/m²; 1 finding');
  assert.equal(page.summaryOf(rigid), 'solved, UNACCEPTABLE; slab 9.5 in.; total net present value 61 $/SY; 2 findings');
  assert.equal(page.summaryOf(failed), 'design failure');
});

test('a finding reads severity, code and message', () => {
  assert.equal(page.findingText(flexibleSi.findings[0]),
    'review: SERVES_BEYOND_PERIOD: the last stage serves past the period');
  assert.equal(page.findingText('a line as it came'), 'a line as it came');
  assert.equal(page.findingText({ code: 'X', text: 'older key' }), 'X: older key');
});

test('the help beside an input', () => {
  const reliab = { name: 'RELIAB', unit: 'percent', si_unit: 'percent', meaning: 'reliability', typical: [80, 99.9],
    toml_key: 'reliab', columns: [11, 20] };
  assert.deepEqual(page.inputHelp(reliab),
    { unit: 'percent', meaning: 'reliability (typical 80 to 99.9 percent; TOML key reliab; columns 11-20)' });
  assert.deepEqual(page.inputHelp(reliab, 'si'),
    { unit: 'percent', meaning: 'reliability (typical 80 to 99.9 percent; TOML key reliab; columns 11-20)' });
  const thick = { unit: 'in.', si_unit: 'mm', meaning: 'thickness', typical: null, columns: [1, 10] };
  assert.deepEqual(page.inputHelp(thick), { unit: 'in.', meaning: 'thickness (columns 1-10)' });
  assert.deepEqual(page.inputHelp(thick, 'customary'), { unit: 'in.', meaning: 'thickness (columns 1-10)' });
  assert.deepEqual(page.inputHelp(thick, 'si'), { unit: 'mm', meaning: 'thickness (columns 1-10)' });
  // The typical range in the units shown, never a customary number beside a metric unit.
  const lanew = { unit: 'ft', si_unit: 'm', meaning: 'lane width', typical: [10, 14], typical_si: [3.048, 4.2672] };
  assert.equal(page.inputHelp(lanew, 'si').meaning, 'lane width (typical 3.048 to 4.267 m)');
  const cost = { unit: '$/CY', si_unit: '$/m³', meaning: 'unit cost', typical: [0, 300], typical_si: [0, 392.3851857943177] };
  assert.equal(page.inputHelp(cost, 'si').meaning, 'unit cost (typical 0 to 392.4 $/m³)');
  assert.equal(page.inputHelp(lanew, 'customary').meaning, 'lane width (typical 10 to 14 ft)');
  const code = { unit: '', meaning: 'pavement', codes: ['R', 'F'], columns: [5, 5] };
  assert.equal(page.inputHelp(code).meaning, 'pavement (codes: R, F; columns 5-5)');
  assert.equal(page.inputHelp({ ...code, code_meanings: '"R": rigid' }).meaning, 'pavement ("R": rigid; columns 5-5)');
  assert.deepEqual(page.inputHelp({ meaning: 'bare' }), { unit: '', meaning: 'bare' });
});

test('group ids have no blanks', () => {
  assert.equal(page.groupId('layer 2'), 'g-layer-2');
  assert.equal(page.groupId('roadbed moduli by season'), 'g-roadbed-moduli-by-season');
  assert.equal(page.groupId('costs'), 'g-costs');
});

test('the changes typed: numbers sent as numbers, texts as texts, what is no number held back', () => {
  const meta = new Map([['RELIAB', { kind: 'real' }], ['NLAYER', { kind: 'integer' }],
    ['CODE(4)', { kind: 'code' }], ['LAYDES(1)', { kind: 'text' }]]);
  const typed = new Map([['RELIAB', ' 95 '], ['NLAYER', '3'], ['CODE(4)', 's'], ['LAYDES(1)', ' asphalt '],
    ['UNKNOWN', 'x']]);
  assert.deepEqual(page.changesOf(typed, meta), {
    set: [{ name: 'RELIAB', value: 95 }, { name: 'NLAYER', value: 3 }, { name: 'CODE(4)', text: 's' },
      { name: 'LAYDES(1)', text: ' asphalt ' }, { name: 'UNKNOWN', text: 'x' }],
    invalid: [],
  });
  for (const bad of ['', '  ', 'abc', '1e999', 'NaN', 'Infinity', '1,5', 'ft', '12 ft 3', 'Infinity m', '3..5 m']) {
    const got = page.changesOf(new Map([['RELIAB', bad]]), meta);
    assert.deepEqual(got, { set: [], invalid: ['RELIAB'] }, JSON.stringify(bad));
  }
  assert.deepEqual(page.changesOf(new Map([['RELIAB', '1e3'], ['NLAYER', '-2.5']]), meta).set,
    [{ name: 'RELIAB', value: 1000 }, { name: 'NLAYER', value: -2.5 }]);
  // A number with a unit of its own goes as typed, for the server to read;
  // a whole-number input has no unit to give.
  for (const given of ['12ft', '3.65 m', '3100MPa', '150 mm', '.5 in.', '1e3 psi', '160.6 $/CY'])
    assert.deepEqual(page.changesOf(new Map([['RELIAB', given]]), meta).set, [{ name: 'RELIAB', value: given }], given);
  assert.deepEqual(page.changesOf(new Map([['NLAYER', '3 m']]), meta), { set: [], invalid: ['NLAYER'] });
});

test('the next change goes from the TOML the answer gave, else from the fixed columns', () => {
  assert.deepEqual(page.sourceOf({ toml: 'units = "SI"\n', fixed: 'F' }), { problem: 'units = "SI"\n', format: 'toml' });
  assert.deepEqual(page.sourceOf({ toml: null, toml_error: 'x', fixed: 'F' }), { problem: 'F', format: 'fixed' });
});

test('a name is saved as TOML only when it ends in .toml', () => {
  for (const [name, format] of [['design.toml', 'toml'], [' design.toml ', 'toml'], ['FLEX.DAT', 'fixed'],
    ['flex.dat', 'fixed'], ['x.toml.DAT', 'fixed'], ['x.TOML', 'fixed']])
    assert.equal(page.formatOf(name), format, name);
});

test('the job request from the job fields', () => {
  assert.deepEqual(page.jobRequest('montecarlo', 'RELIAB=normal(90,2)\n\n  ESAL0*=normal(1,0.05)  \n', ' 500 ', 'total', 'si', 'T'),
    { kind: 'montecarlo', problem: 'T', dist: ['RELIAB=normal(90,2)', 'ESAL0*=normal(1,0.05)'], samples: 500, units: 'si' });
  assert.deepEqual(page.jobRequest('sweep', 'RELIAB=80:99:20', '1000', 'total', 'customary', 'T'),
    { kind: 'sweep', problem: 'T', vary: ['RELIAB=80:99:20'], units: 'customary' });
  assert.deepEqual(page.jobRequest('optimise', '', '1000', 'initial', 'customary', 'T'),
    { kind: 'optimise', problem: 'T', vary: [], objective: 'initial', units: 'customary' });
  // The problem's name, for the input column the command writes.
  assert.equal(page.jobRequest('sweep', 'RELIAB=80:99:20', '', 'total', 'si', 'T', 'a.toml').name, 'a.toml');
  assert.equal('name' in page.jobRequest('sweep', 'RELIAB=80:99:20', '', 'total', 'si', 'T', undefined), false);
});

test('a measured form typed becomes the change /api/edit takes, or says what is wrong', () => {
  for (const [kind, fields, want] of [
    ['functional_class', { value: 'collector' }, { change: { key: 'functional_class', value: 'collector' } }],
    ['functional_class', { value: '' }, { change: { key: 'functional_class', value: null } }],
    ['setting', { value: 'rural' }, { change: { key: 'setting', value: 'rural' } }],
    // a quality and a percent: the coefficient worked out
    ['drainage', { input: 'DCOEF(2)', quality: 'good', percent: ' 3 ' },
      { change: { key: 'drainage', input: 'DCOEF(2)', quality: 'good', saturated_percent: 3 } }],
    ['drainage', { input: 'CD', quality: 'very poor', percent: '0' },
      { change: { key: 'drainage', input: 'CD', quality: 'very poor', saturated_percent: 0 } }],
    // the quality alone: the coefficient as given, held to the quality's range
    ['drainage', { input: 'DCOEF(3)', quality: 'fair', percent: '' },
      { change: { key: 'drainage', input: 'DCOEF(3)', quality: 'fair' } }],
    // not stated: back to the plain coefficient, whatever the percent holds
    ['drainage', { input: 'DCOEF(2)', quality: '', percent: '3' },
      { change: { key: 'drainage', input: 'DCOEF(2)', quality: null } }],
    ['cbr', { text: '5' }, { change: { key: 'cbr', value: [5] } }],
    ['cbr', { text: ' 5, 6.5;4 ' }, { change: { key: 'cbr', value: [5, 6.5, 4] } }],
    ['cbr', { text: '  ' }, { change: { key: 'cbr', value: null } }],
  ])
    assert.deepEqual(page.measuredChange(kind, fields), want, kind + ' ' + JSON.stringify(fields));
  for (const [kind, fields] of [
    ['drainage', { input: 'DCOEF(2)', quality: 'good', percent: 'x' }],
    ['drainage', { input: 'DCOEF(2)', quality: 'good', percent: '101' }],
    ['drainage', { input: 'DCOEF(2)', quality: 'good', percent: '-1' }],
    ['cbr', { text: '5, a' }],
    ['cbr', { text: '0' }],
    ['cbr', { text: '-3' }],
    ['wind', {}],
  ])
    assert.ok(page.measuredChange(kind, fields).invalid, kind + ' ' + JSON.stringify(fields));
});

test('the notes of the measured forms', () => {
  const cls = { functional_class: 'collector', setting: 'urban', reliability: [80, 95], deviation: [0.4, 0.5],
    least_serviceability: 2 };
  assert.equal(page.classNote(cls, false), 'recommended reliability 80 to 95 percent; usual standard deviation ' +
    '0.40 to 0.50 (flexible); terminal serviceability 2.0 or more');
  assert.match(page.classNote(Object.assign({}, cls, { setting: null, deviation: [0.3, 0.4] }), true),
    /\(no setting: urban and rural together\); usual standard deviation 0\.30 to 0\.40 \(rigid\)/);
  assert.match(page.classNote({ functional_class: null, setting: 'urban' }), /^not stated/);
  assert.equal(page.drainageNote({ input: 'DCOEF(2)', quality: 'good', derived: true, coefficient: 1.2,
    range_text: '1.15 to 1.25', band: '1 to 5 %' }), 'gives DCOEF(2) = 1.2, the middle of 1.15 to 1.25 (good drainage, ' +
    '1 to 5 % of the time near saturation)');
  // a band of one value has no middle
  assert.equal(page.drainageNote({ input: 'DCOEF(3)', quality: 'poor', derived: true, coefficient: 0.6,
    range_text: '0.60', band: 'more than 25 %' }), 'gives DCOEF(3) = 0.6 (poor drainage, more than 25 % of the time near saturation)');
  assert.equal(page.drainageNote({ input: 'CD', quality: 'fair', derived: false, note: 'given; the table ...' }),
    'given; the table ...');
  assert.match(page.drainageNote({ input: 'CD', quality: null }), /^not stated/);
  assert.equal(page.cbrText({ values: [5, 6.5] }), '5, 6.5');
  assert.equal(page.cbrText({ values: null }), '');
  assert.match(page.cbrNote({ values: [5], derived: true, moduli: ['7500 psi'] }), /^gives the moduli 7500 psi \(MR/);
  assert.match(page.cbrNote({ values: null }), /^not stated/);
});

test('a page of a job\'s table: the range shown and the pages around it', () => {
  for (const [offset, limit, total, made, want] of [
    [0, 50, 60, undefined, { text: 'rows 1 to 50 of 60', previous: null, next: 50 }],
    [50, 50, 60, 60, { text: 'rows 51 to 60 of 60', previous: 0, next: null }],
    [50, 50, 150, undefined, { text: 'rows 51 to 100 of 150', previous: 0, next: 100 }],
    [100, 50, 150, undefined, { text: 'rows 101 to 150 of 150', previous: 50, next: null }],
    [0, 50, 50, undefined, { text: 'rows 1 to 50 of 50', previous: null, next: null }],
    [0, 50, 0, 0, { text: 'no rows', previous: null, next: null }],
    // an offset between pages: the previous page starts at the first row
    [20, 50, 150, undefined, { text: 'rows 21 to 70 of 150', previous: 0, next: 70 }],
    // fewer rows kept than made
    [0, 50, 70, 90, { text: 'rows 1 to 50 of 70 kept (of 90 made)', previous: null, next: 50 }],
  ])
    assert.deepEqual(page.pageOf(offset, limit, total, made), want, JSON.stringify([offset, limit, total, made]));
  assert.equal(page.cellText(null), '');
  assert.equal(page.cellText(146.05211), '146.05211');
  assert.equal(page.cellText('ASPH CONC'), 'ASPH CONC');
});

test('the Monte Carlo line and the progress line', () => {
  const r = { samples: 500, failed: 2, unacceptable: 3,
    total_npv: { unit: '$/m²', mean: 60.123, p5: 55, p50: 60.005, p95: 66.4, count: 495 } };
  assert.equal(page.monteCarloSummary(r), 'total net present value ($/m²): mean 60.12, 5% 55.00, 50% 60.01, ' +
    '95% 66.40 of the 495 acceptable designs among 500 samples (2 failed, 3 unacceptable)');
  delete r.total_npv.unit;
  assert.match(page.monteCarloSummary(r), /^total net present value \(\$\/SY\)/);
  assert.equal(page.progressText({ state: 'running', done: 10, total: 500 }), 'running: 10 of 500');
  assert.equal(page.progressText({ state: 'failed', done: 0, total: 500, message: 'no such input' }),
    'failed: 0 of 500 (no such input)');
});
