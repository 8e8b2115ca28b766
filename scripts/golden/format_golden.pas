{ Writes the golden table of number and date-time formatting that platform/format is checked
  against. Run through scripts/gen_format_golden.sh; the output is committed.

  One record per line, fields separated by a tab:
    settings (inv or it), routine, value as the 20 hex digits of the 80-bit extended (bytes in
    memory order), further arguments, result.
  Text arguments and results never contain a line break; tabs and backslashes in them are
  escaped as \t and \\. A routine that raised gives
  the result #ERROR. }
program format_golden;
{$mode objfpc}{$H+}
uses SysUtils, Math;

var
  Settings: array[0..1] of TFormatSettings;
  SettingsName: array[0..1] of string = ('inv', 'it');
  Output: Text;

function Hex(const V: Extended): string;
var
  B: array[0..9] of Byte absolute V;
  I: Integer;
begin
  Result := '';
  for I := 0 to 9 do
    Result := Result + IntToHex(B[I], 2);
end;

function SafeFormatFloat(const Picture: string; const V: Extended; const FS: TFormatSettings): string;
begin
  try
    Result := FormatFloat(Picture, V, FS);
  except
    on E: Exception do Result := '#ERROR';
  end;
end;

function SafeFormatDateTime(const Picture: string; const V: Extended; const FS: TFormatSettings): string;
begin
  try
    Result := FormatDateTime(Picture, V, FS);
  except
    on E: Exception do Result := '#ERROR';
  end;
end;

{ Text fields are written with a tab as \t and a backslash as \\. }
function Escape(const Text: string): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(Text) do
    case Text[I] of
      #9: Result := Result + '\t';
      '\': Result := Result + '\\';
    else
      Result := Result + Text[I];
    end;
end;

procedure Emit(const Line: string);
begin
  WriteLn(Output, Line);
end;

procedure MakeSettings;
const
  EnShortMonths: array[1..12] of string = ('Jan','Feb','Mar','Apr','May','Jun','Jul','Aug','Sep','Oct','Nov','Dec');
  EnLongMonths: array[1..12] of string = ('January','February','March','April','May','June','July',
    'August','September','October','November','December');
  EnShortDays: array[1..7] of string = ('Sun','Mon','Tue','Wed','Thu','Fri','Sat');
  EnLongDays: array[1..7] of string = ('Sunday','Monday','Tuesday','Wednesday','Thursday','Friday','Saturday');
  ItShortMonths: array[1..12] of string = ('gen','feb','mar','apr','mag','giu','lug','ago','set','ott','nov','dic');
  ItLongMonths: array[1..12] of string = ('gennaio','febbraio','marzo','aprile','maggio','giugno','luglio',
    'agosto','settembre','ottobre','novembre','dicembre');
  ItShortDays: array[1..7] of string = ('dom','lun','mar','mer','gio','ven','sab');
var
  I: Integer;
begin
  with Settings[0] do
  begin
    CurrencyFormat := 0; NegCurrFormat := 0; ThousandSeparator := ','; DecimalSeparator := '.';
    CurrencyDecimals := 2; DateSeparator := '/'; TimeSeparator := ':'; ListSeparator := ',';
    CurrencyString := #$A4; ShortDateFormat := 'mm/dd/yyyy'; LongDateFormat := 'dddd, dd mmmm yyyy';
    TimeAMString := 'AM'; TimePMString := 'PM'; ShortTimeFormat := 'hh:nn'; LongTimeFormat := 'hh:nn:ss';
    for I := 1 to 12 do begin ShortMonthNames[I] := EnShortMonths[I]; LongMonthNames[I] := EnLongMonths[I]; end;
    for I := 1 to 7 do begin ShortDayNames[I] := EnShortDays[I]; LongDayNames[I] := EnLongDays[I]; end;
    TwoDigitYearCenturyWindow := 50;
  end;
  with Settings[1] do
  begin
    CurrencyFormat := 3; NegCurrFormat := 8; ThousandSeparator := '.'; DecimalSeparator := ',';
    CurrencyDecimals := 2; DateSeparator := '/'; TimeSeparator := ':'; ListSeparator := ';';
    CurrencyString := #$80; ShortDateFormat := 'dd/mm/yyyy'; LongDateFormat := 'dddd d mmmm yyyy';
    TimeAMString := 'AM'; TimePMString := 'PM'; ShortTimeFormat := 'hh:nn'; LongTimeFormat := 'hh:nn:ss';
    for I := 1 to 12 do begin ShortMonthNames[I] := ItShortMonths[I]; LongMonthNames[I] := ItLongMonths[I]; end;
    for I := 1 to 7 do ShortDayNames[I] := ItShortDays[I];
    LongDayNames[1] := 'domenica'; LongDayNames[2] := 'luned'#$EC; LongDayNames[3] := 'marted'#$EC;
    LongDayNames[4] := 'mercoled'#$EC; LongDayNames[5] := 'gioved'#$EC; LongDayNames[6] := 'venerd'#$EC;
    LongDayNames[7] := 'sabato';
    TwoDigitYearCenturyWindow := 50;
  end;
end;

var
  Numbers: array of Extended;
  Dates: array of Extended;

procedure MakeNumbers;
var
  Third, Two: Extended;
  D: Double;
begin
  Third := 1; Third := Third / 3; Two := 2; D := 1 / 3;
  Numbers := [0, 1, -1, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 2.675, 9.995, 0.05, 0.15,
    0.45, 12, 7, 7.25, 12.5, 99.5, 999.5, 1234.5, -1234.5, 1234.5678, -1234.5678, 1234567.891,
    -987654321.123, 100, 1000, 1000000, 123456789, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e25,
    -3.5e22, 1.5e-5, 1e-4, 1.234e-4, 9.9999e-5, 1e-5, 0.001, 0.0123, 1.23456789012345678e-10, 1e-20,
    123456789012345678, 999999999999999.5, 0.1, 0.2, 0.3, 0.7, Third, 2 * Third, D, Sqrt(Two), Pi,
    -Pi, 1e100, 1.7976931348623157e308, 2.2250738585072014e-308, 4.9406564584124654e-324,
    1e4000, 1e-4000, 1e-6, 1.5e-6, 1.234e-7, 1e-9, 5e-5, -0.001, -0.004, 0.0049, 1e240, 1e250, 1e253,
    1e254, 1e255, 1e260, 1.25e300];
  D := 0.1; SetLength(Numbers, Length(Numbers) + 4);
  Numbers[High(Numbers) - 3] := D;
  D := 0; Numbers[High(Numbers) - 2] := 1 / D;
  Numbers[High(Numbers) - 1] := -1 / D;
  Numbers[High(Numbers)] := D / D;
end;

procedure FloatTables(S: Integer);
const
  FormatNames: array[TFloatFormat] of string = ('ffGeneral', 'ffExponent', 'ffFixed', 'ffNumber', 'ffCurrency');
  Precisions: array[0..8] of Integer = (1, 2, 4, 7, 15, 17, 18, 19, 1000);
  DigitsList: array[0..4] of Integer = (0, 2, 4, 18, 1000);
var
  I, P, D: Integer;
  F: TFloatFormat;
  Pre: string;
begin
  Pre := SettingsName[S] + #9;
  for I := 0 to High(Numbers) do
  begin
    Emit(Pre + 'FloatToStr' + #9 + Hex(Numbers[I]) + #9 + FloatToStr(Numbers[I], Settings[S]));
    for F := Low(TFloatFormat) to High(TFloatFormat) do
      for P := 0 to High(Precisions) do
        for D := 0 to High(DigitsList) do
          Emit(Pre + 'FloatToStrF' + #9 + Hex(Numbers[I]) + #9 + FormatNames[F] + #9 +
            IntToStr(Precisions[P]) + #9 + IntToStr(DigitsList[D]) + #9 +
            FloatToStrF(Numbers[I], F, Precisions[P], DigitsList[D], Settings[S]));
  end;
end;

procedure PictureTable(S: Integer);
const
  Pictures: array of string = ('0', '0.00', '#,##0.00', '#.##', '0.###', '#,##0', '#', '00000', '000.000',
    '0.00E+00', '0.0E-0', '##0.0E+000', '0.###E+0', '0E+0', '#E-00', '0.0#E+00', '#,##0.00E+00',
    '#,##0.00;(#,##0.00)', '0;-0;"zero"', '#,##0.00;;Zero', '"Euro "#,##0.00', '0.00 "%"', '''x''0''y''',
    '', ';', ';;', 'abc', '0.0 abc', '#,#', ',0', '0,000.0#', '0,', '#,##0,', '0.00,', '0.0.0', '.0',
    '.', '#.#', '0.0E', '0.0E+', '0.0e+00', 'E+0', '00E+00', '0"E+"0', '0;-0;', '0.00;-0.00;0.00;x',
    '#,##0.00 "'#$80'"', '#,##0;-#,##0;-', '##,##,##0', '0000000000000000000000.00',
    '0.0000000000000000000000', '#0.#####################', '"a;b"0;"c"0', '0"');
var
  I, J: Integer;
  Pre: string;
begin
  Pre := SettingsName[S] + #9;
  for I := 0 to High(Numbers) do
    for J := 0 to High(Pictures) do
      Emit(Pre + 'FormatFloat' + #9 + Hex(Numbers[I]) + #9 + Escape(Pictures[J]) + #9 +
        Escape(SafeFormatFloat(Pictures[J], Numbers[I], Settings[S])));
end;

procedure MakeDates;
begin
  Dates := [0, 1, 2, 60, 61, 42000.5, 42429.99999, 42429.999999999, 36526.75, 36526.0000115,
    42434.5434895833, 42434.0000000001, 43466.25, 44927.999988426, -1, -1.5, -0.25, 0.999999,
    -693593, 2958465.99998843, 2958465, 12345.678901, 5.125, 42370.041666666667, 42370.5,
    42370.541666666667, 42370.999];
end;

procedure DateTables(S: Integer);
const
  Pictures: array of string = ('c', '', 'd/m/yy', 'dd/mm/yyyy hh:nn:ss', 'ddd dddd', 'ddddd', 'dddddd',
    'm mm mmm mmmm', 'h:n:s.z', 'hh:nn:ss.zzz', 't', 'tt', 'hh:nn am/pm', 'h a/p', 'ampm', 'h:nn AM/PM',
    'H:N A/P', 'yy yyyy y', 'yyy', 'yyyyy', 'h:m', 'hh:mm', 'h:m:s', 'm/d', 'mm:ss', '"quoted" text',
    'd "de" mmmm', '''single'' d', '/', ':', 'DD/MM/YYYY', 'yyyymmdd', 'hhmmss', 'dd.mm.yyyy',
    'ddddd t', 'dddddd tt', 'c "x"', 'hh" h "nn', 'z zz zzz zzzz', 's ss sss', 'n nn nnn', 'hhh',
    'ddddddd', 'mmmmm', 'am/p', 'a/', 'amp', '"unterminated', 'h:mm:ss', 'mm/dd hh:mm', 'hh:mm mm',
    'AMPM hh');
var
  I, J: Integer;
  Pre: string;
begin
  Pre := SettingsName[S] + #9;
  for I := 0 to High(Dates) do
  begin
    Emit(Pre + 'DateToStr' + #9 + Hex(Dates[I]) + #9 + DateToStr(Dates[I], Settings[S]));
    Emit(Pre + 'TimeToStr' + #9 + Hex(Dates[I]) + #9 + TimeToStr(Dates[I], Settings[S]));
    Emit(Pre + 'DateTimeToStr' + #9 + Hex(Dates[I]) + #9 + DateTimeToStr(Dates[I], Settings[S]));
    for J := 0 to High(Pictures) do
      Emit(Pre + 'FormatDateTime' + #9 + Hex(Dates[I]) + #9 + Escape(Pictures[J]) + #9 +
        Escape(SafeFormatDateTime(Pictures[J], Dates[I], Settings[S])));
  end;
end;

procedure ParseTables(S: Integer);
const
  Texts: array of string = ('0', '1', '-1', '+1', '1.5', '1,5', ' 1.5 ', '1.5e3', '1.5E-3', '1e', '.5',
    '5.', '-.5', '1,234.5', '1.234,5', '1.234', '12abc', 'abc', '', ' ', '1 000', '1e400', '-1e400',
    '1e-400', '0x10', '$10', 'Inf', 'NaN', '1.5.5', '1,5,5', '--1', '1E+2', '123456789012345678901234567890',
    '0.1', '3.14159', '1d', '1.5'#9, '00012', '-0', '2,5');
  { No text here may depend on the day the table is made: a date without a year, or a two-digit
    year near the edge of the century window, is tested with a fixed clock instead. }
  DateTexts: array of string = ('05/03/2016', '5/3/16', '31/12/1999', '12/31/1999', '29/02/2016',
    '29/02/2015', '1/1/0001', '31/12/9999', '5-3-2016', '2016', '', 'abc', '13:05', '13:05:09',
    '1:5:9', '25:00', '12:60', '05/03/2016 13:05:09', '05/03/2016 1:05 PM', '1:05 PM', '12:00 AM',
    ' 05/03/2016 ', '5/3/2', '00/01/2016', '05/03/2016 13:05:09.250');
  IntegerTexts: array of string = ('0', '-1', '+5', ' 12', #9'7', '12 ', '00012', '9223372036854775807',
    '9223372036854775808', '-9223372036854775808', '-9223372036854775809', '$10', '-$10', '+$1', '0x10',
    '0X1f', 'x10', '&17', '%101', '$FFFFFFFFFFFFFFFF', '$8000000000000000', '$10000000000000000', '$',
    '0x', '%2', '&8', '1.0', '1e3', '', '12abc', '-', '--1', '- 1', '1_000');
var
  I: Integer;
  Pre: string;
  V: Extended;
  DT: TDateTime;
  Ok: Boolean;
  N: Int64;
begin
  Pre := SettingsName[S] + #9;
  for I := 0 to High(IntegerTexts) do
  begin
    N := 0;
    Ok := TryStrToInt64(IntegerTexts[I], N);
    if not Ok then N := 0;
    Emit(Pre + 'TryStrToInt64' + #9 + Escape(IntegerTexts[I]) + #9 + BoolToStr(Ok, '1', '0') + #9 + IntToStr(N));
  end;
  for I := 0 to High(Texts) do
  begin
    V := 0;
    Ok := TryStrToFloat(Texts[I], V, Settings[S]);
    if not Ok then V := 0;
    Emit(Pre + 'TryStrToFloat' + #9 + Escape(Texts[I]) + #9 + BoolToStr(Ok, '1', '0') + #9 + Hex(V));
  end;
  for I := 0 to High(DateTexts) do
  begin
    DT := 0; Ok := TryStrToDate(DateTexts[I], DT, Settings[S]); if not Ok then DT := 0;
    V := DT;
    Emit(Pre + 'TryStrToDate' + #9 + Escape(DateTexts[I]) + #9 + BoolToStr(Ok, '1', '0') + #9 + Hex(V));
    DT := 0; Ok := TryStrToTime(DateTexts[I], DT, Settings[S]); if not Ok then DT := 0;
    V := DT;
    Emit(Pre + 'TryStrToTime' + #9 + Escape(DateTexts[I]) + #9 + BoolToStr(Ok, '1', '0') + #9 + Hex(V));
    DT := 0; Ok := TryStrToDateTime(DateTexts[I], DT, Settings[S]); if not Ok then DT := 0;
    V := DT;
    Emit(Pre + 'TryStrToDateTime' + #9 + Escape(DateTexts[I]) + #9 + BoolToStr(Ok, '1', '0') + #9 + Hex(V));
  end;
end;

var
  S: Integer;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(StdErr, 'usage: format_golden OUTPUT');
    Halt(2);
  end;
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  MakeSettings;
  MakeNumbers;
  MakeDates;
  Assign(Output, ParamStr(1));
  Rewrite(Output);
  for S := 0 to 1 do
  begin
    FloatTables(S);
    PictureTable(S);
    DateTables(S);
    ParseTables(S);
  end;
  Close(Output);
end.
